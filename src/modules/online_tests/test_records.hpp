#pragma once
// The records of the online test list as the server sends them. They are carried, not
// interpreted: every member is read, held and written back unchanged in kind.
//
// Reading takes a parsed JSON value: an object by member name (byte order, unknown names
// skipped), an array by position. A null member reads as a missing one; a question that
// cannot be read is left out of its test. Writing gives either a JSON value (objects sorted by
// key) or compact text with the members in declared order.
#include <optional>
#include <string>
#include <vector>

#include "support/error.hpp"
#include "support/json.hpp"

namespace tamsket::online_tests {

struct TestOverview {
  std::string ot_id;
  std::string ot_title;
  std::string ot_desc;
  Json ot_total_marks;
  Json ot_duration;
  Json ot_negative_marking;
  Json ot_passing_percentage;
  Json ot_maximum_attempts;
  std::string ot_start_date;
  std::string ot_end_date;
  bool ot_result_declared = false;
  Json ot_campus_id;
  bool ot_is_active = false;
  bool ot_is_draft = false;
  std::string ot_created_at;
  std::string ot_updated_at;
  Json ot_created_by;
  Json ot_no_of_questions;
  std::optional<Json> ot_old_test_id;
  std::optional<Json> ot_comp_perc;
  bool ot_has_div = false;
  std::string campus_name;
  std::string cat_id;
  std::string sub_cat_id;
  std::string division_id;
  Json total_students;
  Json total_students_division;
  Json total_attempts;
  std::string attempt_ids;
  std::string attempted_at;
};

struct OnlineTestQuestion {
  std::string otq_id;
  std::string otq_question;
  std::string otq_question_type;
  std::string otq_blob;  // JSON text of an array of image addresses
  std::string otq_test_id;
  Json otq_marks;
  bool otq_active = false;
  std::string otq_answer;
  std::optional<Json> otq_old_ques_id;  // left out when absent
};

struct TestOption {
  std::string oto_id;
  std::string oto_question_id;
  std::string oto_option;
  bool oto_is_answer = false;
  std::string oto_blob;  // JSON text of an array of image addresses
};

// A question with its options; the question's keys sit beside "options" in one object.
struct TestV2Question {
  OnlineTestQuestion question;
  std::vector<TestOption> options;
};

struct TestDetails {
  std::string ot_id;
  std::string ot_title;
  std::string ot_desc;
  Json ot_total_marks;
  Json ot_duration;
  Json ot_negative_marking;
  Json ot_passing_percentage;
  Json ot_maximum_attempts;
  std::string ot_start_date;
  std::string ot_end_date;
  bool ot_result_declared = false;
  Json ot_campus_id;
  bool ot_is_active = false;
  bool ot_is_draft = false;
  std::string ot_created_at;
  std::string ot_updated_at;
  Json ot_created_by;
  Json ot_no_of_questions;
  std::optional<Json> ot_old_test_id;
  std::optional<Json> ot_comp_perc;
  bool ot_has_div = false;
  std::vector<TestV2Question> questions;
};

struct TestAttemptOverview {
  std::string ta_id;
  std::string ta_test_id;
  Json ta_user_id;
  bool ta_is_completed = false;
  bool ta_is_evaluated = false;
  Json ta_alerts;
  std::string ta_started_at;
  std::string ta_continue_till;
  std::string ta_updated_at;
  Json ta_obtained_marks;
  Json ta_total_marks;
  Json ta_total_questions;
  Json ta_attempted_questions;
  Json ta_correct_answers;
  Json ta_total_time_taken;
  Json ta_nth_attempt;
  std::optional<Json> ta_old_attempt_id;  // left out when absent
};

struct OptionDTO {
  TestOption Option;
  bool is_user_attempted = false;
};

struct QuestionDTO {
  OnlineTestQuestion Question;
  std::optional<std::string> user_attempt_text;
  std::optional<bool> correct;
  std::vector<OptionDTO> Options;
};

struct TestAttemptDetails {
  TestDetails test_details;  // key "TestDetails"
  std::vector<QuestionDTO> Questions;
};

struct AttemptResponse {
  TestAttemptOverview test_attempt_overview;  // key "TestAttemptOverview"
  std::string UserFirstName;
  std::string UserLastName;
  std::string UserEmail;
  TestAttemptDetails test_attempt_details;  // key "TestAttemptDetails"
};

// One entry of the test list.
struct TestData {
  TestOverview overview;
  std::optional<TestDetails> details;
  std::optional<std::vector<AttemptResponse>> attempts;
};

using TestList = std::vector<TestData>;

// Implemented for every record above. Errors are the reader's texts
// ("invalid type: {}, expected {}", "invalid length {}, expected fewer elements in array").
template <class R>
Result<R> read_record(const Json& value);
template <class R>
Json record_value(const R& record);
template <class R>
void append_record_text(const R& record, std::string& out);

template <class R>
Result<std::vector<R>> read_record_list(const Json& value);
template <class R>
Json record_list_value(const std::vector<R>& records);
template <class R>
void append_record_list_text(const std::vector<R>& records, std::string& out);

template <class R>
std::string record_text(const R& record) {
  std::string out;
  append_record_text(record, out);
  return out;
}

inline Result<TestList> read_test_list(const Json& value) { return read_record_list<TestData>(value); }
inline Json test_list_value(const TestList& list) { return record_list_value(list); }
inline std::string test_list_text(const TestList& list) {
  std::string out;
  append_record_list_text(list, out);
  return out;
}

// For checks from tools: reads `json_text` as the record named `type` ("TestData",
// "TestOverview", ..., or "TestList") and writes it back as compact text or, with
// `value_form`, as the text of its JSON value.
Result<std::string> rewrite_record(std::string_view type, std::string_view json_text, bool value_form);

}  // namespace tamsket::online_tests
