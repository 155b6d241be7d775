/*
 * Checks how JSON text is read into the online test records and written back, either compact with
 * keys in declared order or in value form with keys in byte order. Most tests go through
 * `rewrite`, which folds result and error into one string, so that tables of inputs can be
 * compared with literal texts. The expected texts are constants built from one another, from a
 * shared header up to a whole attempt, so each must be defined after the ones it uses. `kRecords`
 * pairs the record types that have a positional form with their empty text and length limit, and
 * drives the first two tests. The last test reads the list directly to look at the typed members
 * behind the text.
 */
#include "modules/online_tests/test_records.hpp"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace tamsket::online_tests {
namespace {

// Reads `json` as `type` and writes it back; an error comes back as "ERR " + its text.
std::string rewrite(std::string_view type, std::string_view json, bool value_form = false) {
  // No JSON text starts with "ERR", so the prefix cannot be mistaken for a written record, and
  // tests can look for it at position 0.
  auto r = rewrite_record(type, json, value_form);
  return r ? *r : "ERR " + r.error().message;
}

std::vector<std::string> keys_of(const std::string& text) {
  std::vector<std::string> keys;
  // OrderedJson keeps the keys as they stand in the text; the plain Json type would sort them and
  // hide the very order these tests are about.
  const OrderedJson parsed = OrderedJson::parse(text);
  for (auto it = parsed.begin(); it != parsed.end(); ++it) keys.push_back(it.key());
  return keys;
}

// The 21 members that TestOverview and TestDetails both start with, without braces so that it can
// be put inside either. It also shows the defaults: texts are empty, booleans false and untyped
// values null.
const std::string kHeader21 =
    R"("ot_id":"","ot_title":"","ot_desc":"","ot_total_marks":null,"ot_duration":null,)"
    R"("ot_negative_marking":null,"ot_passing_percentage":null,"ot_maximum_attempts":null,)"
    R"("ot_start_date":"","ot_end_date":"","ot_result_declared":false,"ot_campus_id":null,)"
    R"("ot_is_active":false,"ot_is_draft":false,"ot_created_at":"","ot_updated_at":"",)"
    R"("ot_created_by":null,"ot_no_of_questions":null,"ot_old_test_id":null,"ot_comp_perc":null,)"
    R"("ot_has_div":false)";
// Adds 9 members to the shared 21, which gives the 30 that the table below states as the limit.
const std::string kEmptyOverview =
    "{" + kHeader21 +
    R"(,"campus_name":"","cat_id":"","sub_cat_id":"","division_id":"","total_students":null,)"
    R"("total_students_division":null,"total_attempts":null,"attempt_ids":"","attempted_at":""})";
// One member more than the header, 22 in all; the list of questions is written even when it is
// empty.
const std::string kEmptyDetails = "{" + kHeader21 + R"(,"questions":[]})";
// Eight members, although the positional limit is 9: the ninth, "otq_old_ques_id", is optional and
// is left out while it has no value.
const std::string kEmptyQuestion =
    R"({"otq_id":"","otq_question":"","otq_question_type":"","otq_blob":"","otq_test_id":"",)"
    R"("otq_marks":null,"otq_active":false,"otq_answer":""})";
const std::string kEmptyOption =
    R"({"oto_id":"","oto_question_id":"","oto_option":"","oto_is_answer":false,"oto_blob":""})";
// Takes off the closing brace and adds "options", because the question's own members stand at the
// same level as its options and not in a nested object.
const std::string kEmptyV2Question = kEmptyQuestion.substr(0, kEmptyQuestion.size() - 1) + R"(,"options":[]})";
// Sixteen members against a limit of 17, since the optional "ta_old_attempt_id" is not written
// when absent.
const std::string kEmptyAttemptOverview =
    R"({"ta_id":"","ta_test_id":"","ta_user_id":null,"ta_is_completed":false,"ta_is_evaluated":false,)"
    R"("ta_alerts":null,"ta_started_at":"","ta_continue_till":"","ta_updated_at":"",)"
    R"("ta_obtained_marks":null,"ta_total_marks":null,"ta_total_questions":null,)"
    R"("ta_attempted_questions":null,"ta_correct_answers":null,"ta_total_time_taken":null,)"
    R"("ta_nth_attempt":null})";
const std::string kEmptyAttemptDetails = R"({"TestDetails":)" + kEmptyDetails + R"(,"Questions":[]})";
// The optional "user_attempt_text" and "correct" are missing here. Their places lie between the
// two members shown, which is why `full_positional` treats this type on its own.
const std::string kEmptyQuestionDto = R"({"Question":)" + kEmptyQuestion + R"(,"Options":[]})";
const std::string kEmptyOptionDto = R"({"Option":)" + kEmptyOption + R"(,"is_user_attempted":false})";
const std::string kEmptyAttempt = R"({"TestAttemptOverview":)" + kEmptyAttemptOverview +
                                  R"(,"UserFirstName":"","UserLastName":"","UserEmail":"","TestAttemptDetails":)" +
                                  kEmptyAttemptDetails + "}";
// "details" and "attempts" are optional, so an empty test consists of its overview alone.
const std::string kEmptyTestData = R"({"overview":)" + kEmptyOverview + "}";

struct EmptyCase {
  const char* type;
  // Points at one of the constants above, which live as long as the program, so the table holds no
  // copies.
  const std::string* compact;
  // Counts the optional members too, so it can be larger than the number of keys in the compact
  // text.
  std::size_t members;  // positional length limit
};
// A new member in one of these records changes both its text and its limit here. TestV2Question is
// absent because it accepts no array form.
const std::vector<EmptyCase> kRecords = {
    {"TestOverview", &kEmptyOverview, 30},      {"TestDetails", &kEmptyDetails, 22},
    {"OnlineTestQuestion", &kEmptyQuestion, 9}, {"TestOption", &kEmptyOption, 5},
    {"TestAttemptOverview", &kEmptyAttemptOverview, 17},
    {"TestAttemptDetails", &kEmptyAttemptDetails, 2},
    {"QuestionDTO", &kEmptyQuestionDto, 4},     {"OptionDTO", &kEmptyOptionDto, 2},
    {"AttemptResponse", &kEmptyAttempt, 5},     {"TestData", &kEmptyTestData, 3},
};

TEST(TestRecords, EmptyObjectsAndArraysGiveTheEmptyRecord) {
  for (const auto& c : kRecords) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(rewrite(c.type, "{}"), *c.compact);
    // An empty array is the positional form with no elements given, so all members take their
    // defaults just as with an empty object.
    EXPECT_EQ(rewrite(c.type, "[]"), *c.compact);
  }
  // The question with its options has no positional form.
  EXPECT_EQ(rewrite("TestV2Question", "{}"), kEmptyV2Question);
  // Even an empty array is refused, so the reason is the form itself and not the number of
  // elements.
  EXPECT_EQ(rewrite("TestV2Question", "[]"), "ERR invalid type: sequence, expected struct TestV2Question");
}

// Values that every member accepts, in declared order; the members left out of the
// compact text are optional ones, which take null.
Json full_positional(const EmptyCase& c) {
  Json arr = Json::array();
  // Copying the compact text would give [question, []] and put the list where "user_attempt_text"
  // belongs. In the other types of the table the members left out come last, so filling up with
  // nulls at the end keeps the places right.
  if (std::string_view(c.type) == "QuestionDTO") return Json::parse(R"([{}, "typed", true, []])");
  const OrderedJson parsed = OrderedJson::parse(*c.compact);
  // Going through text turns each ordered value into a plain Json one, while the outer loop still
  // follows the declared order.
  for (auto it = parsed.begin(); it != parsed.end(); ++it) arr.push_back(Json::parse(it->dump()));
  while (arr.size() < c.members) arr.push_back(nullptr);
  return arr;
}

TEST(TestRecords, PositionalFormAtTheLimitAndOnePast) {
  for (const auto& c : kRecords) {
    SCOPED_TRACE(c.type);
    // TestOption, for example, takes 5 elements; with a sixth the expected error is "invalid
    // length 6, expected fewer elements in array".
    Json at_limit = full_positional(c);
    ASSERT_EQ(at_limit.size(), c.members);
    auto ok = rewrite(c.type, at_limit.dump());
    EXPECT_EQ(ok.rfind("ERR", 0), std::string::npos) << ok;
    // The extra element is a null, so it is counted by its place and not passed over for being
    // empty.
    Json past = at_limit;
    past.push_back(nullptr);
    EXPECT_EQ(rewrite(c.type, past.dump()),
              fmt::format("ERR invalid length {}, expected fewer elements in array", c.members + 1));
    // A bad element inside the limit is reported before the length.
    Json bad = past;
    // The first member is a text or a nested record in all of these types, so the number 5 is
    // wrong for each. The array is still one too long, which makes the two errors compete.
    bad[0] = 5;
    // Searched for rather than compared whole, because the end of the message names the expected
    // type and differs from record to record.
    EXPECT_NE(rewrite(c.type, bad.dump()).find("invalid type: integer `5`"), std::string::npos);
  }
}

TEST(TestRecords, ShortPositionalFormsFillTheRest) {
  struct Case {
    const char* type;
    const char* input;
    std::string expected;
  };
  // Replaces the first match in a copy of the base text, so the shared constants stay as they are.
  // If the text to replace is not found, replace throws, and an outdated pattern cannot pass
  // unnoticed.
  auto with = [](std::string base, std::string_view from, std::string_view to) {
    base.replace(base.find(from), from.size(), to);
    return base;
  };
  // Elements fill the members from the left: ["7","Title"] sets "ot_id" and "ot_title" and leaves
  // the other 28 at their defaults. Arrays may nest, so [["9","Why?"]] is one element holding a
  // positional question. For optional members a null counts as absent, while an empty text, false,
  // {} or [] counts as present and is written.
  const std::vector<Case> cases = {
      {"TestOverview", R"(["7","Title"])",
       with(kEmptyOverview, R"("ot_id":"","ot_title":"")", R"("ot_id":"7","ot_title":"Title")")},
      {"TestDetails", R"(["a","b","c"])",
       with(kEmptyDetails, R"("ot_id":"","ot_title":"","ot_desc":"")", R"("ot_id":"a","ot_title":"b","ot_desc":"c")")},
      {"OnlineTestQuestion", R"(["1","q","t","[]"])",
       with(kEmptyQuestion, R"("otq_id":"","otq_question":"","otq_question_type":"","otq_blob":"")",
            R"("otq_id":"1","otq_question":"q","otq_question_type":"t","otq_blob":"[]")")},
      {"TestOption", R"(["1","2","o",true])",
       with(kEmptyOption, R"("oto_id":"","oto_question_id":"","oto_option":"","oto_is_answer":false)",
            R"("oto_id":"1","oto_question_id":"2","oto_option":"o","oto_is_answer":true)")},
      {"QuestionDTO", R"([["9","Why?"]])",
       with(kEmptyQuestionDto, R"("otq_id":"","otq_question":"")", R"("otq_id":"9","otq_question":"Why?")")},
      {"QuestionDTO", R"([{}, "", false, [[{}, true]]])",
       R"({"Question":)" + kEmptyQuestion + R"(,"user_attempt_text":"","correct":false,"Options":[{"Option":)" +
           kEmptyOption + R"(,"is_user_attempted":true}]})"},
      {"TestData", R"([{"ot_id":"3"}])", with(kEmptyTestData, R"("ot_id":"")", R"("ot_id":"3")")},
      {"TestData", R"([{}, null, null])", kEmptyTestData},
      {"TestData", R"([{}, {}, []])", R"({"overview":)" + kEmptyOverview + R"(,"details":)" + kEmptyDetails +
                                          R"(,"attempts":[]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(rewrite(c.type, c.input), c.expected);
  }
}

TEST(TestRecords, MemberKinds) {
  struct Case {
    const char* type;
    const char* input;
    const char* member;    // member to look at in the compact output, or "" for an error
    const char* expected;  // its JSON text, "-" when it must be left out, or the error text
  };
  // Nothing is converted between kinds: 42 is not taken as a text, nor 1 or "true" as a boolean.
  // Untyped members accept any value and keep its kind, up to the largest unsigned 64-bit number,
  // but objects inside them come out with sorted keys even in the compact form. A null is fine for
  // a member that is a record or a list, yet not as an element of a list. Keys are case-sensitive,
  // so "question" does not fill "Question".
  const std::vector<Case> cases = {
      // texts: null reads as empty
      {"TestOverview", R"({"ot_title":null})", "ot_title", R"("")"},
      {"TestOverview", R"({"cat_id":null})", "cat_id", R"("")"},
      {"TestOverview", R"({})", "cat_id", R"("")"},
      {"TestOverview", R"({"cat_id":"c"})", "cat_id", R"("c")"},
      {"TestOverview", R"({"ot_id":42})", "", "invalid type: integer `42`, expected a string"},
      {"TestDetails", R"({"ot_id":null})", "ot_id", R"("")"},
      {"TestDetails", R"({"ot_id":-42})", "", "invalid type: integer `-42`, expected a string"},
      {"OnlineTestQuestion", R"({"otq_blob":["https://h/a.png"]})", "", "invalid type: sequence, expected a string"},
      {"OnlineTestQuestion", R"({"otq_blob":"[\"https://h/a.png\"]"})", "otq_blob", R"("[\"https://h/a.png\"]")"},
      {"TestOption", R"({"oto_option":null})", "oto_option", R"("")"},
      {"TestOption", R"({"oto_blob":{}})", "", "invalid type: map, expected a string"},
      {"AttemptResponse", R"({"UserEmail":null})", "UserEmail", R"("")"},
      {"AttemptResponse", R"({"UserFirstName":7})", "", "invalid type: integer `7`, expected a string"},
      // booleans: null reads as false
      {"TestOverview", R"({"ot_is_draft":null})", "ot_is_draft", "false"},
      {"TestOverview", R"({"ot_is_active":1})", "", "invalid type: integer `1`, expected a boolean"},
      {"TestDetails", R"({"ot_is_active":"true"})", "", R"(invalid type: string "true", expected a boolean)"},
      {"TestOverview", R"({"ot_result_declared":true})", "ot_result_declared", "true"},
      {"TestOption", R"({"oto_is_answer":1.5})", "", "invalid type: floating point `1.5`, expected a boolean"},
      {"TestAttemptOverview", R"({"ta_is_evaluated":null})", "ta_is_evaluated", "false"},
      {"OnlineTestQuestion", R"({"otq_active":null})", "otq_active", "false"},
      {"TestOption", R"({"oto_is_answer":null})", "oto_is_answer", "false"},
      {"OptionDTO", R"({"is_user_attempted":[]})", "", "invalid type: sequence, expected a boolean"},
      // untyped values keep their kind
      {"TestOverview", R"({"ot_total_marks":"100"})", "ot_total_marks", R"("100")"},
      {"TestOverview", R"({"ot_total_marks":100})", "ot_total_marks", "100"},
      {"TestOverview", R"({"ot_total_marks":99.5})", "ot_total_marks", "99.5"},
      {"TestOverview", R"({"ot_total_marks":-1})", "ot_total_marks", "-1"},
      {"TestOverview", R"({"ot_total_marks":18446744073709551615})", "ot_total_marks", "18446744073709551615"},
      {"TestOverview", R"({"ot_total_marks":null})", "ot_total_marks", "null"},
      {"TestOverview", R"({"ot_campus_id":{"z":1,"a":[true,{"y":2,"b":3}]}})", "ot_campus_id",
       R"({"a":[true,{"b":3,"y":2}],"z":1})"},
      {"TestAttemptOverview", R"({"ta_obtained_marks":12.5})", "ta_obtained_marks", "12.5"},
      {"TestAttemptOverview", R"({"ta_user_id":105})", "ta_user_id", "105"},
      {"OnlineTestQuestion", R"({"otq_marks":2})", "otq_marks", "2"},
      {"OnlineTestQuestion", R"({"otq_marks":"2"})", "otq_marks", R"("2")"},
      {"OnlineTestQuestion", R"({"otq_marks":2.5})", "otq_marks", "2.5"},
      // optional untyped values: written as null, or left out
      {"TestOverview", R"({"ot_old_test_id":null})", "ot_old_test_id", "null"},
      {"TestOverview", R"({})", "ot_old_test_id", "null"},
      {"TestOverview", R"({"ot_old_test_id":7})", "ot_old_test_id", "7"},
      {"TestDetails", R"({"ot_comp_perc":"x"})", "ot_comp_perc", R"("x")"},
      {"OnlineTestQuestion", R"({"otq_old_ques_id":null})", "otq_old_ques_id", "-"},
      {"OnlineTestQuestion", R"({"otq_old_ques_id":12})", "otq_old_ques_id", "12"},
      {"OnlineTestQuestion", R"({"otq_old_ques_id":{"k":false}})", "otq_old_ques_id", R"({"k":false})"},
      {"TestAttemptOverview", R"({"ta_old_attempt_id":null})", "ta_old_attempt_id", "-"},
      {"TestAttemptOverview", R"({"ta_old_attempt_id":7})", "ta_old_attempt_id", "7"},
      // optional text and boolean
      {"QuestionDTO", R"({"user_attempt_text":null})", "user_attempt_text", "-"},
      {"QuestionDTO", R"({"user_attempt_text":""})", "user_attempt_text", R"("")"},
      {"QuestionDTO", R"({"user_attempt_text":3})", "", "invalid type: integer `3`, expected a string"},
      {"QuestionDTO", R"({"correct":null})", "correct", "-"},
      {"QuestionDTO", R"({"correct":false})", "correct", "false"},
      {"QuestionDTO", R"({"correct":"yes"})", "", R"(invalid type: string "yes", expected a boolean)"},
      // nested records: null reads as the empty record
      {"TestData", R"({"overview":null})", "overview", kEmptyOverview.c_str()},
      {"TestData", R"({"details":null})", "details", "-"},
      {"TestData", R"({"details":"x"})", "", R"(invalid type: string "x", expected struct TestDetails)"},
      {"TestAttemptDetails", R"({"TestDetails":"x"})", "", R"(invalid type: string "x", expected struct TestDetails)"},
      {"TestAttemptDetails", R"({"TestDetails":null})", "TestDetails", kEmptyDetails.c_str()},
      {"AttemptResponse", R"({"TestAttemptOverview":null})", "TestAttemptOverview", kEmptyAttemptOverview.c_str()},
      {"QuestionDTO", R"({"Question":null})", "Question", kEmptyQuestion.c_str()},
      {"AttemptResponse", R"({"TestAttemptDetails":true})", "",
       "invalid type: boolean `true`, expected struct TestAttemptDetails"},
      {"QuestionDTO", R"({"Question":5})", "", "invalid type: integer `5`, expected struct OnlineTestQuestion"},
      {"OptionDTO", R"({"Option":"o"})", "", R"(invalid type: string "o", expected struct TestOption)"},
      {"QuestionDTO", R"({"question":{"otq_id":"1"}})", "Question", kEmptyQuestion.c_str()},
      // lists: null reads as the empty list
      {"TestDetails", R"({"questions":null})", "questions", "[]"},
      {"TestDetails", R"({"questions":{}})", "", "invalid type: map, expected a sequence"},
      {"TestDetails", R"({"questions":[]})", "questions", "[]"},
      {"TestV2Question", R"({"options":null})", "options", "[]"},
      {"TestV2Question", R"({"options":{}})", "", "invalid type: map, expected a sequence"},
      {"TestV2Question", R"({"options":[["1","2","o",false,"b"]]})", "options",
       R"([{"oto_id":"1","oto_question_id":"2","oto_option":"o","oto_is_answer":false,"oto_blob":"b"}])"},
      {"TestV2Question", R"({"options":[["1","2","3",false,"5","6"]]})", "", "invalid length 6, expected fewer elements in array"},
      {"TestAttemptDetails", R"({"Questions":null})", "Questions", "[]"},
      {"QuestionDTO", R"({"Options":null})", "Options", "[]"},
      {"QuestionDTO", R"({"Options":[{},null]})", "", "invalid type: null, expected struct OptionDTO"},
      {"TestData", R"({"attempts":{}})", "", "invalid type: map, expected a sequence"},
      {"TestData", R"({"attempts":null})", "attempts", "-"},
      {"TestData", R"({"attempts":[null]})", "", "invalid type: null, expected struct AttemptResponse"},
      // unknown keys: ignored whatever they hold, never written
      {"TestOverview", R"({"OT_ID":"x","junk":{"deep":[null]}})", "ot_id", R"("")"},
      {"TestOverview", R"({"OT_ID":"x"})", "OT_ID", "-"},
      {"TestV2Question", R"({"OTQ_ID":"x","otq_id":"y"})", "otq_id", R"("y")"},
      // text escapes: quote, reverse solidus and control characters; the rest as is
      {"TestOption", "{\"oto_option\":\"a\\\"b\\\\c\\n\\u0001\\u00e9\\u20ac/\"}", "oto_option",
       "\"a\\\"b\\\\c\\n\\u0001\xc3\xa9\xe2\x82\xac/\""},
  };
  // One input is looked at for one member; the other members of the record are covered by the
  // tests that compare whole texts.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.input);
    const auto out = rewrite(c.type, c.input);
    // No member to look at means that the reading has to fail, and here the whole error text has
    // to match.
    if (std::string_view(c.member).empty()) {
      EXPECT_EQ(out, std::string("ERR ") + c.expected);
      continue;
    }
    ASSERT_EQ(out.rfind("ERR", 0), std::string::npos) << out;
    auto obj = OrderedJson::parse(out);
    if (std::string_view(c.expected) == "-") {
      EXPECT_FALSE(obj.contains(c.member));
    } else {
      // With operator[] a missing key would be inserted as null, and the comparison below could
      // take that for a null that was written.
      ASSERT_TRUE(obj.contains(c.member));
      EXPECT_EQ(Json::parse(obj[c.member].dump()), Json::parse(c.expected));
      // Verbatim, so that number kinds count too (2 and 2.0 differ).
      EXPECT_NE(out.find(fmt::format("\"{}\":{}", c.member, c.expected)), std::string::npos) << out;
    }
  }
}

// With several bad members the error must not depend on the order in which the sender wrote them,
// so the inputs put the one to be reported in different places.
TEST(TestRecords, FirstBadMemberInByteOrderIsReported) {
  struct Case {
    const char* type;
    const char* input;
    const char* error;
  };
  // Byte order decides: "cat_id" comes before "ot_is_active" although it is written second, and
  // capitals sort before small letters, so "Options" is reported ahead of "correct". The last case
  // has 4 elements for a limit of 3, and nulls count towards the length.
  const std::vector<Case> cases = {
      {"TestOverview", R"({"ot_is_active":"x","cat_id":5})", "invalid type: integer `5`, expected a string"},
      {"TestDetails", R"({"ot_title":1,"ot_is_active":"x"})", R"(invalid type: string "x", expected a boolean)"},
      {"AttemptResponse", R"({"UserEmail":1,"TestAttemptOverview":5})",
       "invalid type: integer `5`, expected struct TestAttemptOverview"},
      {"QuestionDTO", R"({"correct":"x","Options":{}})", "invalid type: map, expected a sequence"},
      // "options" sorts before every key of the question it stands beside.
      {"TestV2Question", R"({"otq_id":1,"options":{}})", "invalid type: map, expected a sequence"},
      {"TestV2Question", R"({"otq_marks":1,"otq_id":1,"otq_active":"x"})", R"(invalid type: string "x", expected a boolean)"},
      // Deep inside the list, outside the questions, the failure fails the whole list.
      {"TestList", R"([{}, {}, {"attempts":[{"TestAttemptOverview":{"ta_is_completed":"no"}}]}])",
       R"(invalid type: string "no", expected a boolean)"},
      {"TestList", R"([{"overview":{"ot_id":7}}])", "invalid type: integer `7`, expected a string"},
      {"TestList", R"({})", "invalid type: map, expected a sequence"},
      {"TestList", R"(null)", "invalid type: null, expected a sequence"},
      {"TestData", R"("x")", R"(invalid type: string "x", expected struct TestData)"},
      {"TestData", R"([{}, null, null, null])", "invalid length 4, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(rewrite(c.type, c.input), std::string("ERR ") + c.error);
  }
  // An empty list is valid, in contrast to the null and the object above.
  EXPECT_EQ(rewrite("TestList", "[]"), "[]");
}

// One question the reader cannot take is left out of its test; the test, the other
// questions and the rest of the list stay.
TEST(TestRecords, OneOddQuestionNeverHidesTheList) {
  struct Case {
    const char* question;  // the odd element of "questions"
  };
  // The reasons range from a wrong type in the question itself to a fault inside one of its
  // options. The array ["q0"] is odd as well, since a question with options has no positional
  // form, and so is a bare null.
  const std::vector<Case> cases = {
      {R"({"otq_id":42})"},
      {R"({"otq_id":"q0","options":{"oto_id":"o"}})"},
      {R"({"otq_id":"q0","options":[{"oto_is_answer":"yes"}]})"},
      {R"({"otq_id":"q0","options":[["1","2","3",false,"5","6"]]})"},
      {R"({"otq_id":"q0","otq_blob":["https://h/a.png"]})"},
      {R"(["q0"])"},
      {R"(null)"},
      {R"("q0")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    // The odd question stands first and a good one follows, so reading has to carry on after the
    // failure. The second test shows that the rest of the list is still reached.
    const std::string list = std::string(R"([{"overview":{"ot_id":"t1","ot_title":null,"ot_duration":null},)") +
                             R"("details":{"ot_id":"t1","questions":[)" + c.question +
                             R"(,{"otq_id":"q2","otq_question_type":"SINGLE_CHOICE","options":null}]}},)" +
                             R"({"overview":{"ot_id":"t2"}}])";
    const auto out = rewrite("TestList", list);
    // A question that fails is dropped without an error; the caller gets a shorter list and no
    // sign of the omission in the text.
    ASSERT_EQ(out.rfind("ERR", 0), std::string::npos) << out;
    const auto parsed = Json::parse(out);
    ASSERT_EQ(parsed.size(), 2u);
    // These nulls sit right beside the dropped question and still follow the usual rules: a text
    // becomes empty, and an untyped value stays null.
    EXPECT_EQ(parsed[0]["overview"]["ot_title"], "");
    EXPECT_EQ(parsed[0]["overview"]["ot_duration"], nullptr);
    const auto& questions = parsed[0]["details"]["questions"];
    // One left of two: the odd question is removed, not replaced by an empty record, which would
    // have shown up here as a second element.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0]["otq_id"], "q2");
    EXPECT_EQ(questions[0]["options"], Json::array());
    EXPECT_EQ(parsed[1]["overview"]["ot_id"], "t2");
  }
}

TEST(TestRecords, RepeatedKeyKeepsTheLast) {
  // The key keeps its declared place, second after "ot_id", however often it occurs in the input.
  EXPECT_EQ(keys_of(rewrite("TestOverview", R"({"ot_title":"a","ot_title":"b"})"))[1], "ot_title");
  EXPECT_NE(rewrite("TestOverview", R"({"ot_title":"a","ot_title":"b"})").find(R"("ot_title":"b")"), std::string::npos);
  // The earlier, bad value is gone before the record sees it.
  EXPECT_EQ(rewrite("TestOverview", R"({"ot_is_active":3,"ot_is_active":true})").find("ERR"), std::string::npos);
}

// Optional members are given a value in several inputs, because without one they would be missing
// from the output and their place could not be checked.
TEST(TestRecords, KeyOrdersOfBothForms) {
  struct Case {
    const char* type;
    const char* input;
    // True asks for the form with keys in byte order, the one in which nested values are sorted as
    // well; false asks for the declared order.
    bool value_form;
    std::vector<std::string> keys;
  };
  // In byte order capitals precede small letters, and a key precedes longer keys that begin with
  // it, as with "otq_question" and "otq_question_type". The compact form puts "otq_old_ques_id"
  // after the other question members and "options" after that, while the value form moves
  // "options" to the very front.
  const std::vector<Case> cases = {
      {"TestDetails", "{}", true,
       {"ot_campus_id", "ot_comp_perc", "ot_created_at", "ot_created_by", "ot_desc", "ot_duration", "ot_end_date",
        "ot_has_div", "ot_id", "ot_is_active", "ot_is_draft", "ot_maximum_attempts", "ot_negative_marking",
        "ot_no_of_questions", "ot_old_test_id", "ot_passing_percentage", "ot_result_declared", "ot_start_date",
        "ot_title", "ot_total_marks", "ot_updated_at", "questions"}},
      {"OnlineTestQuestion", R"({"otq_old_ques_id":1})", true,
       {"otq_active", "otq_answer", "otq_blob", "otq_id", "otq_marks", "otq_old_ques_id", "otq_question",
        "otq_question_type", "otq_test_id"}},
      {"OnlineTestQuestion", R"({"otq_old_ques_id":1})", false,
       {"otq_id", "otq_question", "otq_question_type", "otq_blob", "otq_test_id", "otq_marks", "otq_active",
        "otq_answer", "otq_old_ques_id"}},
      {"TestOption", "{}", true, {"oto_blob", "oto_id", "oto_is_answer", "oto_option", "oto_question_id"}},
      {"TestV2Question", "{}", true,
       {"options", "otq_active", "otq_answer", "otq_blob", "otq_id", "otq_marks", "otq_question",
        "otq_question_type", "otq_test_id"}},
      {"TestV2Question", R"({"otq_old_ques_id":"o"})", false,
       {"otq_id", "otq_question", "otq_question_type", "otq_blob", "otq_test_id", "otq_marks", "otq_active",
        "otq_answer", "otq_old_ques_id", "options"}},
      {"AttemptResponse", "{}", true,
       {"TestAttemptDetails", "TestAttemptOverview", "UserEmail", "UserFirstName", "UserLastName"}},
      {"TestAttemptOverview", R"({"ta_old_attempt_id":0})", true,
       {"ta_alerts", "ta_attempted_questions", "ta_continue_till", "ta_correct_answers", "ta_id", "ta_is_completed",
        "ta_is_evaluated", "ta_nth_attempt", "ta_obtained_marks", "ta_old_attempt_id", "ta_started_at", "ta_test_id",
        "ta_total_marks", "ta_total_questions", "ta_total_time_taken", "ta_updated_at", "ta_user_id"}},
      {"TestAttemptDetails", "{}", true, {"Questions", "TestDetails"}},
      {"QuestionDTO", R"({"correct":true,"user_attempt_text":"t"})", true,
       {"Options", "Question", "correct", "user_attempt_text"}},
      {"QuestionDTO", R"({"correct":true,"user_attempt_text":"t"})", false,
       {"Question", "user_attempt_text", "correct", "Options"}},
      {"OptionDTO", "{}", true, {"Option", "is_user_attempted"}},
      {"TestData", R"({"details":{},"attempts":[]})", true, {"attempts", "details", "overview"}},
      {"TestData", R"({"details":{},"attempts":[]})", false, {"overview", "details", "attempts"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + (c.value_form ? " value" : " compact"));
    EXPECT_EQ(keys_of(rewrite(c.type, c.input, c.value_form)), c.keys);
  }
  auto overview_value = keys_of(rewrite("TestOverview", "{}", true));
  // With 30 keys the number and both ends are checked instead of the full list.
  // "total_students_division" comes last because it extends "total_students".
  ASSERT_EQ(overview_value.size(), 30u);
  EXPECT_EQ(overview_value.front(), "attempt_ids");
  EXPECT_EQ(overview_value.back(), "total_students_division");
}

const char* const kRichList = R"([
  {"overview": {"ot_id": "t1", "ot_title": "Algebra", "ot_total_marks": 100, "ot_duration": 45.5,
                "ot_maximum_attempts": -1, "ot_is_active": true, "ot_old_test_id": 7, "cat_id": "c",
                "total_attempts": "3", "ot_campus_id": {"b": [1, 2.0, "x"], "a": null}},
   "details": {"ot_id": "t1", "ot_comp_perc": 12.25, "questions": [
       {"otq_id": "q1", "otq_blob": "[\"https://h/a.png\"]", "otq_marks": 2, "otq_active": true,
        "otq_old_ques_id": 12, "options": [{"oto_id": "o1", "oto_is_answer": true, "oto_blob": ""},
                                           ["o2", "q1", "B", false, "[]"]]}]},
   "attempts": [{"TestAttemptOverview": {"ta_id": "a1", "ta_user_id": 105, "ta_alerts": [{"k": 1}],
                                         "ta_obtained_marks": 12.5, "ta_old_attempt_id": "old"},
                 "UserFirstName": "Ana", "UserEmail": null,
                 "TestAttemptDetails": {"TestDetails": {"ot_title": "Algebra"},
                   "Questions": [{"Question": {"otq_id": "q1"}, "user_attempt_text": "", "correct": false,
                                  "Options": [{"Option": {"oto_id": "o1"}, "is_user_attempted": true}]}]}}]},
  {"overview": {"ot_id": "t2"}, "details": null, "attempts": null}
])";

// The input is first brought into its two written forms, and those are then compared with each
// other, since the input itself has missing members and a different layout.
TEST(TestRecords, RoundTripsInBothForms) {
  const auto compact = rewrite("TestList", kRichList);
  ASSERT_EQ(compact.rfind("ERR", 0), std::string::npos) << compact;
  const auto value = rewrite("TestList", kRichList, true);
  // Reading either written form gives back the same record.
  EXPECT_EQ(rewrite("TestList", compact), compact);
  // The form read does not influence the form written: key order is lost on reading and made anew
  // on writing, so all four combinations must agree.
  EXPECT_EQ(rewrite("TestList", value), compact);
  EXPECT_EQ(rewrite("TestList", value, true), value);
  // Both forms hold the same members and values.
  EXPECT_EQ(Json::parse(compact), Json::parse(value));
  // Numbers come back in their kinds, and nothing is added for absent members.
  for (const char* piece : {R"("ot_total_marks":100)", R"("ot_duration":45.5)", R"("ot_maximum_attempts":-1)",
                            R"("ot_campus_id":{"a":null,"b":[1,2.0,"x"]})", R"("ot_comp_perc":12.25)",
                            R"("ta_obtained_marks":12.5)", R"("ta_user_id":105)", R"("total_attempts":"3")",
                            R"("ta_old_attempt_id":"old")"}) {
    // Looked for as text because comparing parsed numbers treats 2 and 2.0 as equal and would miss
    // a change of kind. The pieces are single members or an untyped object, whose text is the same
    // in both forms.
    EXPECT_NE(compact.find(piece), std::string::npos) << piece;
    EXPECT_NE(value.find(piece), std::string::npos) << piece;
  }
  // Just the compact text is searched, as "ot_id" is not the first key of an overview in the value
  // form.
  EXPECT_NE(compact.find(R"({"overview":{"ot_id":"t2",)"), std::string::npos);
  // The second test of the input gives both members as null, and a null must not find its way back
  // into the text.
  EXPECT_EQ(compact.find(R"("details":null)"), std::string::npos);
  EXPECT_EQ(compact.find(R"("attempts":null)"), std::string::npos);
}

TEST(TestRecords, TypedAccessKeepsNumberKinds) {
  // Skips `rewrite` and works on the record structures, which shows values that the written text
  // cannot tell apart.
  auto list = read_test_list(Json::parse(kRichList));
  ASSERT_TRUE(list) << list.error().message;
  ASSERT_EQ(list->size(), 2u);
  const auto& t1 = (*list)[0];
  EXPECT_TRUE(t1.overview.ot_total_marks.is_number_unsigned());
  EXPECT_TRUE(t1.overview.ot_maximum_attempts.is_number_integer());
  // is_number_integer is true for unsigned numbers as well, so it takes both checks to establish
  // that -1 is held as a signed one.
  EXPECT_FALSE(t1.overview.ot_maximum_attempts.is_number_unsigned());
  EXPECT_TRUE(t1.overview.ot_duration.is_number_float());
  // Has to stop the test here, since the lines below dereference the optional. The same goes for
  // the size checks before each index.
  ASSERT_TRUE(t1.details);
  ASSERT_EQ(t1.details->questions.size(), 1u);
  // The blob stays the text it was sent as, brackets and quotes included; reading the record does
  // not turn it into a list.
  EXPECT_EQ(t1.details->questions[0].question.otq_blob, R"(["https://h/a.png"])");
  ASSERT_EQ(t1.details->questions[0].options.size(), 2u);
  // This option was given as the array ["o2","q1","B",false,"[]"], and its third element lands in
  // the third member.
  EXPECT_EQ(t1.details->questions[0].options[1].oto_option, "B");
  ASSERT_TRUE(t1.attempts);
  EXPECT_EQ((*t1.attempts)[0].test_attempt_overview.ta_old_attempt_id, Json("old"));
  // A null leaves the optional empty instead of holding an empty record, which is how the writer
  // knows to leave the member out.
  EXPECT_FALSE((*list)[1].details);
  EXPECT_FALSE((*list)[1].attempts);
}

}  // namespace
}  // namespace tamsket::online_tests
