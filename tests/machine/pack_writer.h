// Packs made by the tests themselves, with libarchive's writer: the members given, in a format
// ("zip", "7zip", "gnutar", ...) with an optional filter ("gzip", "bzip2", "xz") and writer
// options ("zip:compression=store", "zip:encryption=zipcrypt"); and by hand, in the layouts of
// the packers of the scene's time that libarchive cannot write (LHA, RAR, ARJ, ARC, ZOO).
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace zentil::testing {

struct PackEntry {
  std::string path;  // as stored, byte for byte
  std::string contents;
  bool folder = false;
  bool utf8 = false;         // the path is UTF-8 and is stored as such
  std::string symlink{};     // when set, a symbolic link to this target
  bool sizeUnknown = false;  // written without its size, as a packer reading a pipe does
};

struct PackOptions {
  std::string format = "zip";
  std::string filter;
  std::string options;
  std::string passphrase;
};

namespace pack_writer_detail {
inline la_ssize_t Append(archive*, void* out, const void* data, size_t size) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
  return static_cast<la_ssize_t>(size);
}
}  // namespace pack_writer_detail

// The bytes of a pack holding `entries`; empty when libarchive refuses something.
inline std::string MakePack(const std::vector<PackEntry>& entries,
                            const PackOptions& options = {}) {
  std::string out;
  archive* a = archive_write_new();
  bool ok = archive_write_set_format_by_name(a, options.format.c_str()) == ARCHIVE_OK;
  if (ok && !options.filter.empty())
    ok = archive_write_add_filter_by_name(a, options.filter.c_str()) == ARCHIVE_OK;
  if (ok && !options.options.empty())
    ok = archive_write_set_options(a, options.options.c_str()) == ARCHIVE_OK;
  if (ok && !options.passphrase.empty())
    ok = archive_write_set_passphrase(a, options.passphrase.c_str()) == ARCHIVE_OK;
  // Byte-exact sizes: no padding of the last block.
  archive_write_set_bytes_in_last_block(a, 1);
  ok =
      ok && archive_write_open(a, &out, nullptr, pack_writer_detail::Append, nullptr) == ARCHIVE_OK;
  for (const PackEntry& e : entries) {
    if (!ok)
      break;
    archive_entry* entry = archive_entry_new();
    if (e.utf8)
      archive_entry_set_pathname_utf8(entry, e.path.c_str());
    else
      archive_entry_copy_pathname(entry, e.path.c_str());
    archive_entry_set_filetype(entry, e.folder             ? AE_IFDIR
                                      : !e.symlink.empty() ? AE_IFLNK
                                                           : AE_IFREG);
    if (!e.symlink.empty())
      archive_entry_copy_symlink(entry, e.symlink.c_str());
    archive_entry_set_perm(entry, e.folder ? 0755 : 0644);
    const bool data = !e.folder && e.symlink.empty();
    archive_entry_set_size(entry, data ? static_cast<la_int64_t>(e.contents.size()) : 0);
    if (e.sizeUnknown)
      archive_entry_unset_size(entry);
    archive_entry_set_mtime(entry, 820454400, 0);  // 1 January 1996
    ok = archive_write_header(a, entry) == ARCHIVE_OK;
    if (ok && data && !e.contents.empty()) {
      ok = archive_write_data(a, e.contents.data(), e.contents.size()) ==
           static_cast<la_ssize_t>(e.contents.size());
    }
    archive_entry_free(entry);
  }
  ok = archive_write_close(a) == ARCHIVE_OK && ok;
  archive_write_free(a);
  return ok ? out : std::string();
}

// Sets the packing method of every member of a ZIP (in its local and central headers), as an
// old packer's imploded (6) or shrunk (1) members have it.
inline void SetZipMethod(std::string& zip, uint16_t method) {
  const char local[] = "PK\x03\x04";
  const char central[] = "PK\x01\x02";
  for (size_t at = 0; (at = zip.find(local, at, 4)) != std::string::npos; at += 4) {
    zip[at + 8] = static_cast<char>(method);
    zip[at + 9] = static_cast<char>(method >> 8);
  }
  for (size_t at = 0; (at = zip.find(central, at, 4)) != std::string::npos; at += 4) {
    zip[at + 10] = static_cast<char>(method);
    zip[at + 11] = static_cast<char>(method >> 8);
  }
}

// Sets the uncompressed size that every header of a ZIP gives (a size that lies).
inline void SetZipSize(std::string& zip, uint32_t size) {
  const char local[] = "PK\x03\x04";
  const char central[] = "PK\x01\x02";
  auto put = [&](size_t at) {
    for (int i = 0; i < 4; ++i)
      zip[at + static_cast<size_t>(i)] = static_cast<char>(size >> (8 * i));
  };
  for (size_t at = 0; (at = zip.find(local, at, 4)) != std::string::npos; at += 4)
    put(at + 22);
  for (size_t at = 0; (at = zip.find(central, at, 4)) != std::string::npos; at += 4)
    put(at + 24);
}

namespace pack_writer_detail {
inline uint16_t Crc16(std::string_view bytes) {
  uint16_t crc = 0;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<uint16_t>((crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1);
  }
  return crc;
}
inline uint32_t Crc32(std::string_view bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}
inline void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v));
  out.push_back(static_cast<char>(v >> 8));
}
inline void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
inline void Set32(std::string& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}
// 1 January 1996, noon, as DOS keeps it: the time in the low word, the date in the high one.
constexpr uint32_t kDosTime1996 = uint32_t{(1996 - 1980) << 9 | 1 << 5 | 1} << 16 | (12 << 11);
}  // namespace pack_writer_detail

// An LHA archive (level 0 headers) whose members are packed with `method` ("-lh0-", "-lz5-", ...)
// by `pack`, which libarchive reads but cannot write: the header layout of the LHA packers of the
// scene's time.
template <typename Pack>
inline std::string MakeLha(const std::vector<PackEntry>& entries, const char* method, Pack pack) {
  using namespace pack_writer_detail;
  std::string out;
  for (const PackEntry& e : entries) {
    const std::string packed = pack(e.contents);
    std::string header = method;
    Put32(header, static_cast<uint32_t>(packed.size()));
    Put32(header, static_cast<uint32_t>(e.contents.size()));
    Put32(header, kDosTime1996);
    header.push_back(0x20);  // archive attribute
    header.push_back(0);     // level 0
    header.push_back(static_cast<char>(e.path.size()));
    header += e.path;
    Put16(header, Crc16(e.contents));
    unsigned sum = 0;
    for (unsigned char byte : header)
      sum += byte;
    out.push_back(static_cast<char>(header.size()));
    out.push_back(static_cast<char>(sum));
    out += header;
    out += packed;
  }
  out.push_back(0);
  return out;
}

// The same with its members stored (-lh0-).
inline std::string MakeStoredLha(const std::vector<PackEntry>& entries) {
  return MakeLha(entries, "-lh0-", [](const std::string& contents) { return contents; });
}

// A RAR archive of the 2.x-4.x format (members stored, method 0x30), which libarchive reads but
// cannot write: the marker block, the archive header, a file header for each member with its
// bytes, and the end-of-archive block.
inline std::string MakeStoredRar(const std::vector<PackEntry>& entries) {
  auto crc32 = [](std::string_view bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
      crc ^= byte;
      for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
  };
  auto put16 = [](std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v));
    out.push_back(static_cast<char>(v >> 8));
  };
  auto put32 = [&](std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
  };
  // A block: its CRC (the low half of the CRC-32 of what follows it), then type, flags, size.
  auto block = [&](uint8_t type, uint16_t flags, const std::string& rest) {
    std::string body(1, static_cast<char>(type));
    put16(body, flags);
    put16(body, static_cast<uint32_t>(2 + body.size() + 2 + rest.size()));
    body += rest;
    std::string out;
    put16(out, crc32(body) & 0xFFFF);
    return out + body;
  };
  std::string out = "Rar!\x1A\x07";
  out.push_back(0);
  out += block(0x73, 0, std::string(6, '\0'));  // the archive header's two reserved fields
  for (const PackEntry& e : entries) {
    std::string rest;
    put32(rest, static_cast<uint32_t>(e.contents.size()));  // packed
    put32(rest, static_cast<uint32_t>(e.contents.size()));  // unpacked
    rest.push_back(0);                                      // made on MS-DOS
    put32(rest, crc32(e.contents));
    put32(rest, uint32_t{(1996 - 1980) << 9 | 1 << 5 | 1} << 16);  // 1 January 1996
    rest.push_back(20);                                            // version 2.0 unpacks it
    rest.push_back(0x30);                                          // stored
    put16(rest, static_cast<uint32_t>(e.path.size()));
    put32(rest, 0x20);  // archive attribute
    rest += e.path;
    out += block(0x74, 0x8000, rest) + e.contents;  // 8000h: the packed data follows
  }
  out += block(0x7B, 0x4000, "");
  return out;
}

// One member of an ARJ, ARC or ZOO pack written by hand: its bytes as the pack stores them
// (`packed`, the contents themselves when empty) with the method that made them, and what a
// damaged pack gets wrong.
struct OldMember {
  std::string path;
  std::string contents;
  uint8_t method = 0;
  std::string packed{};
  bool folder = false;
  uint16_t flags = 0;           // ARJ: the file header's flags; ZIP: the general purpose bit flag
  bool wrongCrc = false;        // the member's CRC does not match its bytes
  bool wrongHeaderCrc = false;  // ARJ: the header's CRC does not match it
  bool deleted = false;         // ZOO: a deleted entry, still in the chain
};

inline const std::string& PackedOf(const OldMember& m) {
  return m.packed.empty() ? m.contents : m.packed;
}

// An ARJ archive: a main header, a file header (with its CRC-32) before each member's data, and
// the end header, made on MS-DOS. `volume` marks it a volume of a multi-volume set.
inline std::string MakeArj(const std::vector<OldMember>& members, bool volume = false) {
  using namespace pack_writer_detail;
  auto header = [](std::string basic, bool wrong) {
    std::string out = "\x60\xEA";
    Put16(out, static_cast<uint32_t>(basic.size()));
    out += basic;
    Put32(out, Crc32(basic) ^ (wrong ? 1u : 0u));
    Put16(out, 0);  // no extended header
    return out;
  };
  auto fixed = [](uint16_t flags, uint8_t method, uint8_t type) {
    std::string b;
    b.push_back(30);  // first header size
    b.push_back(11);  // made by version 11
    b.push_back(1);   // extracts with version 1
    b.push_back(0);   // made on MS-DOS
    b.push_back(static_cast<char>(flags));
    b.push_back(static_cast<char>(method));
    b.push_back(static_cast<char>(type));
    b.push_back(0);
    Put32(b, kDosTime1996);
    return b;
  };
  std::string main = fixed(volume ? 0x04 : 0, 0, 2);
  Put32(main, kDosTime1996);  // modified
  // Archive size, security envelope, filespec, envelope length, encryption version, chapter.
  main.append(14, '\0');
  main += std::string("MADE.ARJ") + '\0' + '\0';  // its name, no comment
  std::string out = header(main, false);
  for (const OldMember& m : members) {
    const std::string& packed = PackedOf(m);
    std::string basic = fixed(m.flags, m.method, m.folder ? 3 : 0);
    Put32(basic, static_cast<uint32_t>(packed.size()));
    Put32(basic, static_cast<uint32_t>(m.contents.size()));
    Put32(basic, Crc32(m.contents) ^ (m.wrongCrc ? 1u : 0u));
    const size_t slash = m.path.find_last_of('/');
    Put16(basic, slash == std::string::npos ? 0 : static_cast<uint32_t>(slash + 1));
    Put16(basic, m.folder ? 0x10 : 0x20);  // DOS attributes
    basic.append("\0\0", 2);               // chapters
    basic += m.path + '\0' + '\0';
    out += header(basic, m.wrongHeaderCrc) + (m.folder ? std::string() : packed);
  }
  return out + std::string("\x60\xEA\0\0", 4);
}

// An ARC archive: each member's header (1Ah, its method, its 13-byte name, sizes, DOS date and
// time, CRC-16) and bytes, then the end of the archive (1Ah 00h).
inline std::string MakeArc(const std::vector<OldMember>& members, bool endMarker = true) {
  using namespace pack_writer_detail;
  std::string out;
  for (const OldMember& m : members) {
    const std::string& packed = PackedOf(m);
    out.push_back('\x1A');
    out.push_back(static_cast<char>(m.method));
    std::string name = m.path.substr(0, 12);
    name.resize(13, '\0');
    out += name;
    Put32(out, static_cast<uint32_t>(packed.size()));
    Put16(out, kDosTime1996 >> 16);
    Put16(out, kDosTime1996 & 0xFFFF);
    Put16(out, Crc16(m.contents) ^ (m.wrongCrc ? 1u : 0u));
    if (m.method != 1)
      Put32(out, static_cast<uint32_t>(m.contents.size()));
    out += packed;
  }
  if (endMarker)
    out += std::string("\x1A\0", 2);
  return out;
}

// A ZOO archive: the archive header, then for each member its directory entry (of type 2, with
// the long name and the folder in its variable part) and its bytes, and the entry that ends the
// chain. `loopTo`, when set, makes the last member's entry lead back to that member's entry.
inline std::string MakeZoo(const std::vector<OldMember>& members, int loopTo = -1) {
  using namespace pack_writer_detail;
  constexpr uint32_t kTag = 0xFDC4A7DC;
  std::string out = "ZOO 2.10 Archive.\x1A";
  out.resize(20, '\0');
  Put32(out, kTag);
  Put32(out, 34);  // the first entry
  Put32(out, static_cast<uint32_t>(-34));
  out.push_back(2);  // version needed: 2.0
  out.push_back(0);
  auto entry = [&](const OldMember* m, uint32_t dataAt, uint32_t next) {
    std::string e;
    Put32(e, kTag);
    e.push_back(2);  // type 2: with the variable part
    e.push_back(static_cast<char>(m != nullptr ? m->method : 0));
    Put32(e, next);
    Put32(e, dataAt);
    Put16(e, kDosTime1996 >> 16);
    Put16(e, kDosTime1996 & 0xFFFF);
    const std::string contents = m != nullptr ? m->contents : std::string();
    Put16(e, Crc16(contents) ^ (m != nullptr && m->wrongCrc ? 1u : 0u));
    Put32(e, static_cast<uint32_t>(contents.size()));
    Put32(e, static_cast<uint32_t>(m != nullptr ? PackedOf(*m).size() : 0));
    e.push_back(2);  // made by 2.x
    e.push_back(0);
    e.push_back(m != nullptr && m->deleted ? 1 : 0);
    e.push_back(0);  // file structure
    Put32(e, 0);     // no comment
    Put16(e, 0);
    std::string longName;
    std::string folder;
    if (m != nullptr) {
      const size_t slash = m->path.find_last_of('/');
      longName = slash == std::string::npos ? m->path : m->path.substr(slash + 1);
      folder = slash == std::string::npos ? std::string() : m->path.substr(0, slash);
    }
    std::string shortName = longName.substr(0, 12);
    shortName.resize(13, '\0');
    e += shortName;
    std::string variable;
    variable.push_back(static_cast<char>(longName.size()));
    variable.push_back(static_cast<char>(folder.size()));
    variable += longName + folder;
    Put16(variable, 1);        // made on MS-DOS
    variable.append(3, '\0');  // attributes
    variable.push_back(0);     // no generations
    Put16(variable, 0);
    Put16(e, static_cast<uint32_t>(variable.size()));
    e.push_back(127);  // no time zone
    Put16(e, 0);       // the entry's own CRC, which readers need not check
    return e + variable;
  };
  std::vector<size_t> entryAt;
  for (const OldMember& m : members) {
    const size_t at = out.size();
    entryAt.push_back(at);
    std::string e = entry(&m, 0, 0);
    const auto dataAt = static_cast<uint32_t>(at + e.size());
    const auto next = static_cast<uint32_t>(dataAt + PackedOf(m).size());
    Set32(e, 10, dataAt);
    Set32(e, 6, next);
    out += e + PackedOf(m);
  }
  if (loopTo >= 0 && !entryAt.empty())
    Set32(out, entryAt.back() + 6, static_cast<uint32_t>(entryAt[static_cast<size_t>(loopTo)]));
  out += entry(nullptr, 0, 0);  // next 0: the end of the chain
  return out;
}

// A ZIP written by hand, so that its members may be packed in any method (their bytes in
// OldMember::packed, `flags` the general purpose bit flag) and its headers may say what
// libarchive's writer would never write. `prefix` comes before the pack (a self-extracting one's
// program); `wrongCrc` puts a wrong CRC in the central directory alone.
inline std::string MakeZip(const std::vector<OldMember>& members, const std::string& prefix = "") {
  using namespace pack_writer_detail;
  std::string out = prefix;
  std::string central;
  for (const OldMember& m : members) {
    const std::string& packed = PackedOf(m);
    const std::string path = m.folder ? m.path + "/" : m.path;
    auto common = [&](std::string& h, bool wrong) {
      Put16(h, 10);  // version needed: 1.0
      Put16(h, m.flags);
      Put16(h, m.method);
      Put32(h, kDosTime1996);
      Put32(h, Crc32(m.contents) ^ (wrong ? 1u : 0u));
      Put32(h, static_cast<uint32_t>(packed.size()));
      Put32(h, static_cast<uint32_t>(m.contents.size()));
      Put16(h, static_cast<uint32_t>(path.size()));
      Put16(h, 0);  // no extra field
    };
    const auto local = static_cast<uint32_t>(out.size() - prefix.size());
    out += "PK\x03\x04";
    common(out, false);
    out += path + (m.folder ? std::string() : packed);
    central += "PK\x01\x02";
    Put16(central, 10);  // made by 1.0 on MS-DOS
    common(central, m.wrongCrc);
    Put16(central, 0);  // no comment
    Put16(central, 0);  // disk
    Put16(central, 0);  // internal attributes
    Put32(central, m.folder ? 0x10 : 0x20);
    Put32(central, local);
    central += path;
  }
  const auto directoryAt = static_cast<uint32_t>(out.size() - prefix.size());
  out += central;
  out += "PK\x05\x06";
  Put32(out, 0);  // disks
  Put16(out, static_cast<uint32_t>(members.size()));
  Put16(out, static_cast<uint32_t>(members.size()));
  Put32(out, static_cast<uint32_t>(central.size()));
  Put32(out, directoryAt);
  Put16(out, 0);
  return out;
}

}  // namespace zentil::testing
