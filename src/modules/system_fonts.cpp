/*
 * Finds installed TrueType fonts for a set of characters and returns each as standalone file
 * bytes. find_system_fonts keeps a sorted set of code points still wanted; a round asks fontconfig
 * for fonts suited to the smallest, reads one, cuts out its face with standalone_face and lets it
 * claim the characters it covers. A character leaves the set by being claimed or by ending up
 * among the missing. The whole fontconfig search runs under one process-wide lock.
 */
#include "modules/system_fonts.hpp"

#include <fontconfig/fontconfig.h>
#include <unicode/utf8.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace tamsket {
namespace {

// Does no bounds check, so callers must know that at + 4 fits in b. The step through unsigned char
// keeps a byte such as 0x80 from being sign-extended into the higher bits.
std::uint32_t be32(std::string_view b, std::size_t at) {
  auto u = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])); };
  return u(0) << 24 | u(1) << 16 | u(2) << 8 | u(3);
}
std::uint16_t be16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) << 8 | static_cast<unsigned char>(b[at + 1]));
}
void put32(std::string& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>(v >> s & 0xff));
}

std::string utf8_of(char32_t c) {
  char buf[4];
  std::int32_t n = 0;
  U8_APPEND_UNSAFE(buf, n, static_cast<UChar32>(c));
  return std::string(buf, static_cast<std::size_t>(n));
}

Result<std::string> read_font_file(const std::string& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) return fail(path + ": " + ec.message());
  // Tested before the buffer is allocated, so an oversized file costs no memory.
  if (size > kMaxFontFileBytes) return fail(path + ": the font file is too large");
  std::ifstream in(path, std::ios::binary);
  std::string data(static_cast<std::size_t>(size), '\0');
  if (!in.read(data.data(), static_cast<std::streamsize>(data.size()))) return fail(path + ": the font file could not be read");
  return data;
}

std::string pattern_text(FcPattern* p, const char* key) {
  FcChar8* v = nullptr;
  return FcPatternGetString(p, key, 0, &v) == FcResultMatch && v ? reinterpret_cast<const char*>(v) : "";
}

struct PatternFree {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetFree {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct CharSetFree {
  void operator()(FcCharSet* s) const { FcCharSetDestroy(s); }
};

// fontconfig's configuration is shared by the whole process.
std::mutex fontconfig_lock;

}  // namespace

Result<std::string> standalone_face(std::string_view file, unsigned index) {
  if (file.size() < 12) return fail("not a font file");
  std::size_t start = 0;
  if (file.substr(0, 4) == "ttcf") {
    std::uint32_t faces = be32(file, 8);
    // An entry of the offset list takes 4 bytes after the 12-byte header: face 2 is read at byte
    // 20, so the file must hold at least 24.
    if (index >= faces || 12 + 4 * static_cast<std::size_t>(index) + 4 > file.size()) return fail("no such face in the collection");
    start = be32(file, 12 + 4 * static_cast<std::size_t>(index));
  } else if (index != 0) {
    return fail("no such face in the font");
  }
  if (start + 12 > file.size()) return fail("the font's table directory is cut short");
  std::uint32_t version = be32(file, start);
  if (version != 0x00010000 && version != 0x74727565 /* "true" */) return fail("the font has no TrueType outlines");
  std::uint16_t tables = be16(file, start + 4);
  if (start + 12 + 16 * static_cast<std::size_t>(tables) > file.size()) return fail("the font's table directory is cut short");

  struct Table {
    std::string tag;
    std::uint32_t checksum, offset, length;
  };
  std::vector<Table> list;
  bool glyf = false, loca = false;
  for (std::uint16_t i = 0; i < tables; ++i) {
    std::size_t at = start + 12 + 16 * static_cast<std::size_t>(i);
    Table t{std::string(file.substr(at, 4)), be32(file, at + 4), be32(file, at + 8), be32(file, at + 12)};
    // Summed in 64 bits, since a large offset plus length could wrap in 32 bits and pass the test.
    if (static_cast<std::uint64_t>(t.offset) + t.length > file.size()) return fail("a table of the font lies outside the file");
    glyf |= t.tag == "glyf";
    loca |= t.tag == "loca";
    list.push_back(std::move(t));
  }
  if (!glyf || !loca) return fail("the font has no TrueType outlines");
  if (start == 0) return std::string(file);

  std::string out;
  out.append(file.substr(start, 12));
  // Table offsets count from the start of the file, so they are rewritten for the new layout,
  // where data begins right after the directory: with 10 tables, at 12 + 160 = 172.
  std::uint32_t offset = 12 + 16 * static_cast<std::uint32_t>(tables);
  for (const auto& t : list) {
    out.append(t.tag);
    put32(out, t.checksum);
    put32(out, offset);
    put32(out, t.length);
    // Rounds up to a multiple of 4 and must agree with the padding written below: a table of 5
    // bytes advances the offset by 8 and gets 3 zero bytes, one of 8 gets none.
    offset += (t.length + 3) & ~3u;
  }
  for (const auto& t : list) {
    out.append(file.substr(t.offset, t.length));
    out.append((4 - t.length % 4) % 4, '\0');
  }
  return out;
}

Result<SystemFontLookup> find_system_fonts(std::string_view characters) {
  std::set<char32_t> wanted;
  for (std::int32_t i = 0, n = static_cast<std::int32_t>(characters.size()); i < n;) {
    UChar32 c = 0;
    U8_NEXT(characters.data(), i, n, c);
    if (c < 0) return fail("the characters are not UTF-8");
    if (c > 0x20) wanted.insert(static_cast<char32_t>(c));
    if (wanted.size() > kMaxFontCharacters) return fail("too many characters: at most " + std::to_string(kMaxFontCharacters));
  }

  SystemFontLookup lookup;
  std::lock_guard lock(fontconfig_lock);
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return fail("fontconfig could not be loaded");
  // Declared after the lock, so the configuration is destroyed before the lock is released.
  std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> owned(config, FcConfigDestroy);
  // Kept across rounds so no face is read twice. Skipping a used face loses nothing, as it has
  // already claimed every wanted character it can.
  std::set<std::pair<std::string, int>> tried;
  std::set<char32_t> missing;

  while (!wanted.empty() && lookup.fonts.size() < kMaxSystemFonts) {
    const char32_t first = *wanted.begin();
    std::unique_ptr<FcPattern, PatternFree> pattern(FcPatternCreate());
    std::unique_ptr<FcCharSet, CharSetFree> one(FcCharSetCreate());
    FcCharSetAddChar(one.get(), first);
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, one.get());
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    // No trimming (FcFalse): fonts that add no coverage stay listed, as the ones before them may
    // be refused below for their format or a failed read.
    std::unique_ptr<FcFontSet, FontSetFree> sorted(FcFontSort(config, pattern.get(), FcFalse, nullptr, &result));

    bool found = false;
    for (int i = 0; sorted && i < sorted->nfont && !found; ++i) {
      FcPattern* font = sorted->fonts[i];
      FcCharSet* charset = nullptr;
      if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch || !FcCharSetHasChar(charset, first)) continue;
      if (pattern_text(font, FC_FONTFORMAT) != "TrueType") continue;
      std::string path = pattern_text(font, FC_FILE);
      int index = 0;
      FcPatternGetInteger(font, FC_INDEX, 0, &index);
      if (path.empty() || index < 0 || !tried.insert({path, index}).second) continue;
      auto file = read_font_file(path);
      if (!file) continue;
      // The low 16 bits are the face number; fontconfig puts a variable font's named instance
      // above them, so 0x10002 reads face 2.
      auto face = standalone_face(*file, static_cast<unsigned>(index & 0xffff));
      if (!face) continue;
      SystemFont chosen{pattern_text(font, FC_FAMILY), pattern_text(font, FC_STYLE), std::move(*face), {}};
      for (auto it = wanted.begin(); it != wanted.end();) {
        // the PDF writer maps characters of the Basic Multilingual Plane
        if (*it <= 0xffff && FcCharSetHasChar(charset, *it)) {
          chosen.characters += utf8_of(*it);
          it = wanted.erase(it);
        } else {
          ++it;
        }
      }
      // Happens when first lies above 0xffff: it is the smallest wanted character, so the others
      // lie above too and none can be claimed.
      if (chosen.characters.empty()) continue;
      lookup.fonts.push_back(std::move(chosen));
      found = true;
    }
    if (!found) {
      missing.insert(first);
      wanted.erase(first);
    }
  }
  // Adds something only when the font limit stopped the loop; those characters are reported
  // missing although a further font might have them.
  missing.insert(wanted.begin(), wanted.end());
  for (char32_t c : missing) lookup.missing += utf8_of(c);
  return lookup;
}

}  // namespace tamsket
