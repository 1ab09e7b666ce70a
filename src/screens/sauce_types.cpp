#include "screens/sauce_types.h"

namespace zentil {

namespace {

constexpr SauceTypeName kNames[] = {
    {0, kAnyFileType, "None"},
    // Character
    {1, 0, "ASCii"},
    {1, 1, "ANSi"},
    {1, 2, "ANSiMation"},
    {1, 3, "Remote Imaging Protocol (RiP)"},
    {1, 4, "PCBoard"},
    {1, 5, "Avatar"},
    {1, 8, "TundraDraw"},
    // Graphics
    {2, 0, "Graphical Interchange format (GiF)"},
    {2, 1, "ZSoft Paintbrush (PCX)"},
    {2, 2, "DeluxePaint (LBM/iFF)"},
    {2, 3, "Targa Truecolour (TGA)"},
    {2, 4, "Autodesk animation (FLi)"},
    {2, 5, "Autodesk hires anime (FLC)"},
    {2, 6, "Windows BitMap (BMP)"},
    {2, 7, "Grasp Animation (GL)"},
    {2, 8, "DL Animation"},
    {2, 9, "WordPerfect BitMap (WPG)"},
    {2, 10, "SUN BitMap (SBM)"},
    {2, 11, "JPeg compressed gfx (JPG)"},
    {2, 12, "MPeg compressed anime (MPG)"},
    {2, 13, "Audio Visual Interlace (AVi)"},
    // Vector
    {3, 0, "CAD Data Xchange file (DXF)"},
    {3, 1, "AutoCAD Drawing file (DWG)"},
    {3, 2, "WordPerfect vector (WPG)"},
    {3, 3, "SUN VectorImage (SVi)"},
    // Sound
    {4, 0, "4/6/8 channel amiga module (MOD)"},
    {4, 1, "Renaissance 8 channel (669)"},
    {4, 2, "ScreamTracker 4 channel (STM)"},
    {4, 3, "ScreamTracker3 X channel (S3M)"},
    {4, 4, "MultiTracker X channel (MTM)"},
    {4, 5, "Farandole composer module (FAR)"},
    {4, 6, "UltraTracker module (ULT)"},
    {4, 7, "DMP/DSMi Advanced Module (AMF)"},
    {4, 8, "Delusion Digital Music (DMF)"},
    {4, 9, "Oktalyser module (OKT)"},
    {4, 10, "Adlib ROL FM file (ROL)"},
    {4, 11, "Creative Labs FM (CMF)"},
    {4, 12, "MiDi"},
    {4, 13, "SAdT composer FM module"},
    {4, 14, "Creative Labs sample (VOC)"},
    {4, 15, "Windows wave file"},
    {4, 16, "8 bit sample mono"},
    {4, 17, "8 bit sample stereo"},
    {4, 18, "16 bit sample mono"},
    {4, 19, "16 bit sample stereo"},
    {4, 20, "8 bit patch-file"},
    {4, 21, "16 bit patch-file"},
    // Binary: the file type is half the width, so every one is a BIN file.
    {5, kAnyFileType, "Binary"},
    // XBin carries its own width, font and palette in its header; the file type is unused.
    {6, kAnyFileType, "XBin"},
};

}  // namespace

std::span<const SauceTypeName> SauceTypeNames() {
  return kNames;
}

std::string_view SauceTypeNameOf(uint8_t dataType, uint8_t fileType) {
  for (const SauceTypeName& t : kNames) {
    if (t.dataType == dataType && (t.fileType == kAnyFileType || t.fileType == fileType))
      return t.name;
  }
  return {};
}

}  // namespace zentil
