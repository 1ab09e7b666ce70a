// DOS names for host names: every host name is shown as an upper-case 8.3 name. A name that
// already fits keeps its letters; any other gets a short alias (LONGFI~1.ANS) that is unique in
// its directory and the same every time the directory is read.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zentil::machine {

// Upper-cases (lower-cases) the ASCII letters; every other byte stays as it is.
std::string UpperAscii(std::string_view text);
std::string LowerAscii(std::string_view text);

// Which bytes a name may keep. Host names are UTF-8, whose bytes above 7Fh would show as
// unrelated code page 437 characters; names inside packs are code page 437 already (or have been
// converted to it), so there those bytes are the letters the pack's maker typed.
enum class NameCharset { kHost, kCodePage437 };

// Whether `c` may stand in a DOS file name: letters, digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~,
// and with kCodePage437 also the bytes 80h-FEh, as DOS allows them.
bool IsDosNameChar(char c, NameCharset charset = NameCharset::kHost);

// Whether `name`, upper-cased, is a DOS 8.3 name: one to eight name characters, then optionally a
// dot and one to three extension characters.
bool FitsEightDotThree(std::string_view name, NameCharset charset = NameCharset::kHost);

// The DOS name of each of the host names of one directory, in the order of `hostNames`.
//
// The names are taken in byte order, so the result depends only on the set of names: first every
// name that fits claims its upper-case form (of names that differ only in case, the first in byte
// order), then each other name gets the lowest free alias BASIS~N.EXT, where the basis is the name
// without leading dots, spaces and further dots, up to 6 characters (fewer as N grows), the
// extension the first 3 characters after the last dot, and characters a DOS name cannot hold
// become "_". An empty result means no alias was left (a million names on one basis); such a
// name is not shown. The same name given twice (as packs may hold it) gets two DOS names.
std::vector<std::string> AssignAliases(const std::vector<std::string>& hostNames,
                                       NameCharset charset = NameCharset::kHost);

// A DOS name in a field of its own: up to 12 characters, NUL-padded; all NUL when there is none.
using DosNameField = std::array<char, 12>;
std::string_view DosNameOf(const DosNameField& field);

// The same assignment for names held elsewhere (the members of a pack, many and short, live in one
// pool of names): `out[i]` receives the DOS name of `names[i]`. `out` has as many fields as there
// are names.
void AssignAliases(std::span<const std::string_view> names, NameCharset charset,
                   std::span<DosNameField> out);

}  // namespace zentil::machine
