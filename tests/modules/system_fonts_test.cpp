// System fonts for the page's PDFs: faces taken out of collections, and find_system_fonts
// through the harness on the machine's own fontconfig (scripts/setup installs a TrueType font
// with Chinese).
#include "modules/system_fonts.hpp"

#include <gtest/gtest.h>

#include "support/crypto.hpp"
#include "support/json.hpp"
#include "testing/harness_run.hpp"

namespace tamsket {
namespace {

// Writes the highest byte first, the order sfnt and collection headers use: 0x00010000 becomes 00
// 01 00 00.
void put32(std::string& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>(v >> s & 0xff));
}

// An sfnt with the given tables (tag, bytes), laid out from `base` within a bigger file.
std::string sfnt(std::uint32_t version, const std::vector<std::pair<std::string, std::string>>& tables, std::uint32_t base) {
  std::string head, body;
  put32(head, version);
  // The table count is a 16-bit number whose high byte is fixed at zero, so this builder is good
  // for up to 255 tables. The braces make a string of these two characters.
  head += std::string{static_cast<char>(0), static_cast<char>(tables.size())};
  // The header's table search fields stay zero, and the comparisons below expect zeros in the
  // extracted face as well.
  head += std::string(6, '\0');
  // Table data starts after the 12-byte header and one 16-byte record per table. Two tables at
  // base 20 put the first one at 20 + 12 + 32 = 64.
  std::uint32_t offset = base + 12 + 16 * static_cast<std::uint32_t>(tables.size());
  for (const auto& [tag, bytes] : tables) {
    head += tag;
    put32(head, 0);
    // Offsets count from the start of the whole file, not of the face, which is why base enters
    // here and why an extracted face needs new ones.
    put32(head, offset + static_cast<std::uint32_t>(body.size()));
    put32(head, static_cast<std::uint32_t>(bytes.size()));
    body += bytes;
    // Pads to a multiple of four: 6 bytes get 2 more, and 12 get none thanks to the outer % 4. The
    // record above keeps the unpadded length.
    body.append((4 - bytes.size() % 4) % 4, '\0');
  }
  return head + body;
}

TEST(SystemFonts, AFaceOfACollectionBecomesAFontOfItsOwn) {
  const std::vector<std::pair<std::string, std::string>> first = {{"glyf", "first glyphs"}, {"loca", "1234"}};
  const std::vector<std::pair<std::string, std::string>> second = {{"glyf", "second"}, {"head", "h"}, {"loca", "5678"}};
  // "ttcf", version, two faces, their offsets; the faces follow
  std::string ttc = "ttcf";
  put32(ttc, 0x00010000);
  put32(ttc, 2);
  // The collection header takes 4 + 4 + 4 bytes and two 4-byte offsets, 20 in all, so the first
  // face starts there.
  const std::uint32_t one_at = 20;
  const std::string one = sfnt(0x00010000, first, one_at);
  put32(ttc, one_at);
  // The first face is 12 + 32 + 12 + 4 = 60 bytes long, so the second starts at 80, the same value
  // that ttc.size() gives when it is built below.
  put32(ttc, one_at + static_cast<std::uint32_t>(one.size()));
  ttc += one;
  ttc += sfnt(0x00010000, second, static_cast<std::uint32_t>(ttc.size()));

  auto face = standalone_face(ttc, 1);
  ASSERT_TRUE(face) << face.error().message;
  // The extracted face must equal the same tables built at base 0, so its offsets are rewritten
  // and its other bytes kept. The first table moves from 140 to 60.
  EXPECT_EQ(*face, sfnt(0x00010000, second, 0));
  EXPECT_EQ(*standalone_face(ttc, 0), sfnt(0x00010000, first, 0));

  const std::string single = sfnt(0x00010000, first, 0);
  EXPECT_EQ(*standalone_face(single, 0), single);

  struct Case {
    const char* name;
    std::string file;
    unsigned index;
  };
  // The CFF case also carries glyf and loca, so its refusal cannot come from a missing table.
  // Cutting to 20 bytes ends inside the first table record. Taking 8 bytes off the 60 leaves 52,
  // while glyf runs from 44 to 56 and loca from 56 to 60.
  const Case refused[] = {
      {"outlines in CFF", sfnt(0x4f54544f, {{"CFF ", "x"}, {"glyf", "x"}, {"loca", "x"}}, 0), 0},
      {"no loca table", sfnt(0x00010000, {{"glyf", "x"}}, 0), 0},
      {"a face the collection lacks", ttc, 2},
      {"a second face of a single font", single, 1},
      {"cut short", single.substr(0, 20), 0},
      {"a table beyond the end", single.substr(0, single.size() - 8), 0},
  };
  for (const auto& c : refused) EXPECT_FALSE(standalone_face(c.file, c.index)) << c.name;
}

testing::HarnessRun harness(const std::string& args) { return testing::run_harness(TAMSKET_HARNESS, args); }

TEST(SystemFonts, FindSystemFontsGivesTrueTypeFontsAndNamesWhatNoneHas) {
  // 李 and 明 from a Chinese font; U+0378 is unassigned, U+1F600 lies beyond what the PDF writer maps
  auto run = harness("find_system_fonts '{\"characters\":\"李明 \\u0378\\ud83d\\ude00李\"}'");
  ASSERT_EQ(run.status, 0) << run.out;
  ASSERT_EQ(run.out.rfind("ok ", 0), 0u) << run.out.substr(0, 200);
  auto answer = Json::parse(run.out.substr(3));
  ASSERT_EQ(answer["fonts"].size(), 1u);
  const auto& font = answer["fonts"][0];
  // 李 is asked for twice and before 明, yet each comes back once and in code point order. The space
  // in the request turns up neither here nor in missing.
  EXPECT_EQ(font["characters"], "明李");
  EXPECT_FALSE(font["family"].get<std::string>().empty());
  auto data = base64_decode(font["data"].get<std::string>());
  ASSERT_TRUE(data);
  EXPECT_TRUE(standalone_face(*data, 0)) << "a standalone TrueType font";
  // The surrogate pair in the request comes back as the single character U+1F600.
  EXPECT_EQ(answer["missing"], "\u0378\U0001F600");
}

TEST(SystemFonts, FindSystemFontsRefusesWhatItCannotRead) {
  struct Case {
    const char* name;
    std::string args;
    std::string answer;
  };
  std::string many;
  // One character more than the limit, all distinct, so the limit is passed whether or not repeats
  // count. From U+4E00 to U+5E00 each one takes three UTF-8 bytes; U+4E00 becomes E4 B8 80.
  for (char32_t c = 0x4e00; c < 0x4e00 + kMaxFontCharacters + 1; ++c) {
    many += static_cast<char>(0xe0 | (c >> 12));
    many += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    many += static_cast<char>(0x80 | (c & 0x3f));
  }
  const Case cases[] = {
      {"no characters", "{}", "err invalid args `characters` for command `find_system_fonts`: command find_system_fonts missing required key characters\n"},
      {"too many", "{\"characters\":\"" + many + "\"}", "err Failed to find system fonts: too many characters: at most 4096\n"},
  };
  for (const auto& c : cases) {
    auto run = harness("find_system_fonts '" + c.args + "'");
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.out, c.answer) << c.name;
  }
}

}  // namespace
}  // namespace tamsket
