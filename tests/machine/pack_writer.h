// Packs made by the tests themselves, with libarchive's writer: the members given, in a format
// ("zip", "7zip", "gnutar", ...) with an optional filter ("gzip", "bzip2", "xz") and writer
// options ("zip:compression=store", "zip:encryption=zipcrypt").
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

// An LHA archive (level 0 headers, members stored with -lh0-), which libarchive reads but cannot
// write: the header layout of the LHA packers of the scene's time.
inline std::string MakeStoredLha(const std::vector<PackEntry>& entries) {
  auto crc16 = [](const std::string& bytes) {
    uint16_t crc = 0;
    for (unsigned char byte : bytes) {
      crc ^= byte;
      for (int bit = 0; bit < 8; ++bit)
        crc = static_cast<uint16_t>((crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
  };
  auto put32 = [](std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<char>(v >> (8 * i)));
  };
  std::string out;
  for (const PackEntry& e : entries) {
    std::string header = "-lh0-";
    put32(header, static_cast<uint32_t>(e.contents.size()));
    put32(header, static_cast<uint32_t>(e.contents.size()));
    put32(header, (uint32_t{(1996 - 1980) << 9 | 1 << 5 | 1} << 16));  // 1 January 1996
    header.push_back(0x20);                                            // archive attribute
    header.push_back(0);                                               // level 0
    header.push_back(static_cast<char>(e.path.size()));
    header += e.path;
    const uint16_t crc = crc16(e.contents);
    header.push_back(static_cast<char>(crc));
    header.push_back(static_cast<char>(crc >> 8));
    unsigned sum = 0;
    for (unsigned char byte : header)
      sum += byte;
    out.push_back(static_cast<char>(header.size()));
    out.push_back(static_cast<char>(sum));
    out += header;
    out += e.contents;
  }
  out.push_back(0);
  return out;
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

}  // namespace zentil::testing
