// Test records from arbitrary JSON: each is read or refused with a text, and what is read
// writes back (both writers) to JSON that reads again to the same record.
//
// Input: one selector byte (which record type, modulo the table) then the JSON text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.hpp"
#include "modules/online_tests/test_records.hpp"

namespace {

using namespace tamsket;
using namespace tamsket::online_tests;

// A value that does not read ends the check early, once its refusal is known to carry a text. The
// text of the first read is the yardstick for both writers: records are compared through what they
// write, so R needs no equality operator.
template <class R>
void round_trip(const Json& value) {
  auto read = read_record<R>(value);
  if (!read) {
    FUZZ_CHECK(!read.error().message.empty(), "refusal without a text");
    return;
  }
  const std::string text = record_text(*read);
  auto parsed = parse_json(text);
  FUZZ_CHECK(parsed.has_value(), "compact writer gave text that does not parse: {}", text);
  auto again = read_record<R>(*parsed);
  FUZZ_CHECK(again.has_value(), "compact text does not read again: {}: {}", text,
             again ? "" : again.error().message);
  FUZZ_CHECK(record_text(*again) == text, "compact text changed on the second pass:\n{}\n{}", text,
             record_text(*again));

  const Json written = record_value(*read);
  auto from_value = read_record<R>(written);
  FUZZ_CHECK(from_value.has_value(), "value writer's JSON does not read again: {}", written.dump());
  FUZZ_CHECK(record_text(*from_value) == text, "value form reads to another record:\n{}\n{}", text,
             record_text(*from_value));
  // This ties the two routes together: again came through the compact text, while written came
  // straight from the first read.
  FUZZ_CHECK(record_value(*again) == written, "value form changed on the second pass");
}

void round_trip_list(const Json& value) {
  auto read = read_test_list(value);
  if (!read) {
    FUZZ_CHECK(!read.error().message.empty(), "refusal without a text");
    return;
  }
  const std::string text = test_list_text(*read);
  auto parsed = parse_json(text);
  FUZZ_CHECK(parsed.has_value(), "list text does not parse: {}", text);
  auto again = read_test_list(*parsed);
  FUZZ_CHECK(again.has_value() && test_list_text(*again) == text, "list changed on the second pass: {}", text);
  auto from_value = read_test_list(test_list_value(*read));
  FUZZ_CHECK(from_value.has_value() && test_list_text(*from_value) == text, "list value form differs: {}", text);
}

using Check = void (*)(const Json&);
// The selector byte is taken modulo the 12 entries, so bytes 0 and 12 both pick round_trip_list
// and byte 13 picks TestData. Adding, removing or moving an entry changes which type a stored
// input reaches.
constexpr Check kChecks[] = {
    round_trip_list,
    round_trip<TestData>,
    round_trip<TestOverview>,
    round_trip<TestDetails>,
    round_trip<TestV2Question>,
    round_trip<OnlineTestQuestion>,
    round_trip<TestOption>,
    round_trip<AttemptResponse>,
    round_trip<TestAttemptOverview>,
    round_trip<TestAttemptDetails>,
    round_trip<QuestionDTO>,
    round_trip<OptionDTO>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An empty input has no selector byte, and size - 1 would wrap round to a huge length.
  if (size < 1) return 0;
  const Check check = kChecks[data[0] % std::size(kChecks)];
  auto value = parse_json(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  // Text that is not JSON ends the run without a failure, because only the record readers are
  // under test here.
  if (!value) return 0;
  check(*value);
  return 0;
}
