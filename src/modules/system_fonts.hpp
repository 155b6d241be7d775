#pragma once
// Fonts of the system for characters the interface's own PDF fonts lack, found through
// fontconfig. Only TrueType outlines are offered: the page's PDF writer embeds glyf fonts.
#include <string>
#include <string_view>
#include <vector>

#include "support/error.hpp"

namespace tamsket {

struct SystemFont {
  std::string family;
  std::string style;
  // One face as a standalone sfnt file (a face of a collection is taken out of it).
  std::string data;
  // The asked characters this font is chosen for, as UTF-8.
  std::string characters;
};

struct SystemFontLookup {
  std::vector<SystemFont> fonts;
  // The asked characters no font on the system has, as UTF-8.
  std::string missing;
};

inline constexpr std::size_t kMaxFontCharacters = 4096;
inline constexpr std::size_t kMaxSystemFonts = 8;
inline constexpr std::uintmax_t kMaxFontFileBytes = 64u << 20;

// Fonts that write `characters` (UTF-8), at most kMaxSystemFonts, each chosen by fontconfig's
// order for the first character still uncovered.
Result<SystemFontLookup> find_system_fonts(std::string_view characters);

// Face `index` of a font file's bytes as a standalone sfnt: the file itself for a single font,
// the face's tables copied out for a collection ("ttcf"). Fails on anything but TrueType
// outlines (a glyf and a loca table).
Result<std::string> standalone_face(std::string_view file, unsigned index);

}  // namespace tamsket
