// DOS over the host file system (INT 21h), with the CD-ROM extensions' and the network shells'
// installation checks (INT 2Fh functions 11h and 15h, INT 2Ah), and this DOS's own extension that
// tells a program the host's long names (INT 2Fh function CEh, below).
//
// The file system is read only: every call that would write, create, rename or delete answers
// "access denied" (5), and files are opened for reading only. Host pointers in the register
// record stand in for the segment:offset buffers: dsPtr for DS:DX (DS:SI for function 6Ch), esPtr
// for ES:BX. Failures come back as real DOS gives them: carry set and the error code in AX.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "machine/cpu.h"
#include "machine/dos/drives.h"
#include "machine/dos/errors.h"
#include "machine/dos/wildcard.h"

namespace zentil::machine {

class Machine;

class Dos {
 public:
  // DOS 6.22.
  static constexpr uint8_t kVersionMajor = 6;
  static constexpr uint8_t kVersionMinor = 22;
  // The CD-ROM extensions' version, 2.21: BH = 2, BL = 21.
  static constexpr uint16_t kCdVersion = 0x0215;
  // Handles 0-4 are the standard devices; a process has 20 handles, so 15 files can be open.
  static constexpr int kHandleCount = 20;
  static constexpr int kFirstFileHandle = 5;
  // Searches whose state is kept for function 4Fh; the oldest is dropped beyond this, as a
  // program that abandons searches would otherwise pile them up.
  static constexpr size_t kKeptSearches = 16;

  explicit Dos(Machine& machine);
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  // INT 2Fh functions 11h and 15h (the CD-ROM redirector), CEh (the host names) and
  // kPackMultiplex (the packs' own); other functions are left alone.
  void Multiplex(Regs& regs);

  // The host names extension, INT 2Fh with AH = CEh, as a resident program on a real DOS would
  // offer it beside the short names that every DOS call uses:
  //   AL = 00h  installation check: AL = FFh and BX = 5A4Eh ("ZN") when present.
  //   AL = 01h  describe an entry: DS:DX the NUL-terminated DOS path of a file, folder or pack
  //             (relative paths from the current directory, as for any call); ES:DI a record of
  //             kEntryRecordSize bytes. On success, carry clear and the record holds:
  //               byte 0      kind: 0 file, 1 folder, 2 pack, 3 anything else (a device, a link
  //                           inside a pack)
  //               byte 1      0
  //               bytes 2-9   identity (little-endian): the same for every path that reaches the
  //                           same host folder or pack file (through symbolic links, bind mounts),
  //                           never 0; 0 for what lies inside a pack, which no path can reach
  //                           twice
  //               bytes 10-   the long name, code page 437, NUL-terminated, at most 255
  //                           characters: the host's name, or the name a pack gives its member;
  //                           empty for a drive's root
  //             On failure, carry set and AX the error: 2 no such entry, 3 a folder on the way
  //             is missing or cannot be read.
  static constexpr uint8_t kHostNamesFunction = 0xCE;
  static constexpr uint16_t kHostNamesSignature = 0x5A4E;
  static constexpr size_t kEntryRecordSize = 266;

  // The multiplex number of the packs' own function, in the range left to programs:
  // AL = 00h, the installation check, gives AL = FFh; AL = 01h tells how much of its pack the
  // listing of the folder DS:DX names holds: AL = 0 all of it (or a folder outside packs),
  // 1 the listing stopped at its bound with BX:CX headers not reached, 2 it stopped at damage.
  // A path that names no folder gives carry and AX = 3.
  static constexpr uint8_t kPackMultiplex = 0xD7;

  // INT 2Ah function 00h: the network shells' installation check.
  void NetworkInterrupt(Regs& regs);

  // INT 21h.
  void Service(Regs& regs);

  const DriveMap& drives() const { return drives_; }
  // The packs' listings and unpacked members, for what tests and benchmarks measure of them.
  PackStore& packs() { return drives_.packs(); }

 private:
  // A host file (fd), or a member of a pack unpacked into memory (member), whose pack's host
  // file must still have `packStamp` for its bytes to be read.
  struct OpenFile {
    int fd = -1;
    uint32_t position = 0;
    int drive = 0;
    std::shared_ptr<const MemberBytes> member;
    std::string packPath;
    PackStamp packStamp;
    bool Open() const { return fd >= 0 || member != nullptr; }
  };
  // One search result in the layout of the disk transfer area's last 22 bytes; small, as a
  // search of a folder of a pack may keep a million of them.
  struct Found {
    uint8_t attributes = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t size = 0;
    DosNameField name{};
  };
  static DosNameField NameField(std::string_view name);
  struct Search {
    std::vector<Found> results;
    uint64_t sequence = 0;
  };

  // host_names.cpp
  void HostNames(Regs& regs);
  void DescribeEntry(Regs& regs);

  // dos.cpp
  void PackFolderState(Regs& regs);
  void SelectDisk(Regs& regs);
  void ChangeDirectory(Regs& regs);
  void GetCurrentDirectory(Regs& regs);
  void Ioctl(Regs& regs);

  // console.cpp
  // Console output: to the screen through the video BIOS teletype, and mirrored to the host.
  void WriteConsole(std::string_view bytes);
  void WriteScreen(std::string_view bytes);
  void WriteDollarString(Regs& regs);

  // search.cpp
  void FindFirst(Regs& regs);
  void FindNext(Regs& regs);
  void WriteDta(uint32_t searchId, uint32_t index, const Found& found);
  void AddPackResults(std::span<const PackMember> members, const FcbName& searchTemplate,
                      uint8_t wanted, Search& search);
  DosError AddHostResults(const DirectoryLocation& directory, const DirectoryNames& names,
                          const FcbName& searchTemplate, uint8_t wanted, Search& search);
  // Keeps a search's results for 4Fh and writes the first into the disk transfer area.
  void KeepSearch(Regs& r, int drive, const FcbName& searchTemplate, uint8_t wanted, Search search);
  uint8_t* Dta();

  // files.cpp
  void Open(Regs& regs);
  void ExtendedOpen(Regs& regs);
  void Close(Regs& regs);
  void Read(Regs& regs);
  void Write(Regs& regs);
  void Seek(Regs& regs);
  void Attributes(Regs& regs);
  // Opens the resolved entry for reading and gives it a handle.
  DosError OpenEntry(const EntryLocation& entry, uint16_t& handle);
  OpenFile* FindFile(uint16_t handle);

  // exec.cpp
  void Execute(Regs& regs);
  void ReturnCode(Regs& regs);

  static void Fail(Regs& regs, DosError error);
  // The NUL-terminated path at `text`, read no further than one character past kMaxDosPath, so
  // that an over-long path is seen as such without reading beyond it.
  static std::string_view PathArgument(const void* text);

  Machine& machine_;
  DriveMap drives_;

  uint8_t* dta_ = nullptr;  // null: the default area below
  std::array<uint8_t, 128> defaultDta_{};

  std::array<OpenFile, kHandleCount> files_{};

  std::map<uint32_t, Search> searches_;
  uint32_t nextSearchId_ = 1;
  uint64_t searchSequence_ = 0;

  // The last child's return code, AL the code and AH how it ended; read once by function 4Dh.
  uint16_t returnCode_ = 0;
};

}  // namespace zentil::machine
