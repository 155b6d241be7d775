/*
 * Converts the test records between JSON and C++ structures. For most records a Spec holds a table
 * of Field entries, which one generic reader and two generic writers walk; the member kinds, such
 * as NullTolerantText or List, decide how a single value is read and written and call back into
 * the generic functions for nested records. TestV2Question has its own three functions because it
 * spreads two structures over one JSON object. The order of a table matters twice: it is the
 * member order of the text output and the meaning of the positions when a record arrives as an
 * array.
 */
#include "modules/online_tests/test_records.hpp"

#include <array>
#include <span>

#include <fmt/format.h>

#include "support/log.hpp"

namespace tamsket::online_tests {

// A question and its options share one object; these three are written out by hand below.
template <>
Result<TestV2Question> read_record<TestV2Question>(const Json& value);
// A specialisation must be declared before the first use that would instantiate the generic
// template; the list kinds below are such uses.
template <>
Json record_value<TestV2Question>(const TestV2Question& record);
template <>
void append_record_text<TestV2Question>(const TestV2Question& record, std::string& out);

namespace {

// ---- text output ---------------------------------------------------------------

// JSON string: quotation mark, reverse solidus and control characters escaped, the rest as is.
void append_string(std::string_view s, std::string& out) { append_json_string(out, s); }

// Inside an untyped value the order is that of Json itself; only the typed records keep a declared
// order.
void append_value(const Json& v, std::string& out) { out += to_json_text(v); }

// ---- the member table ------------------------------------------------------------

template <class R>
struct Field {
  // A view, so the key must outlive the table; the tables below pass string literals.
  std::string_view key;
  Result<void> (*read)(R&, const Json&);
  // To be asked before text or value: the optional kinds dereference their member there and rely
  // on a true answer here.
  bool (*written)(const R&);
  void (*text)(const R&, std::string&);
  Json (*value)(const R&);
};

// Left undefined, so using a record without a specialisation fails to compile instead of reading
// nothing.
template <class R>
struct Spec;  // name, positional, fields()

// Takes the value that was met, so the message can name both what came and what was expected.
Error type_error(const Json& met, std::string_view expected) { return Error{invalid_type_text(met, expected)}; }

// Member kinds: how one JSON value is read into a member and how the member is written.
struct NullTolerantText {
  static Result<void> read(std::string& m, const Json& j) {
    // Null and "" both end as empty text and are written back as "", so the difference is lost
    // after one pass.
    if (j.is_null()) {
      m.clear();
    } else if (j.is_string()) {
      m = j.get_ref<const std::string&>();
    } else {
      return std::unexpected(type_error(j, "a string"));
    }
    return {};
  }
  static bool written(const std::string&) { return true; }
  static void text(const std::string& m, std::string& out) { append_string(m, out); }
  static Json value(const std::string& m) { return Json(m); }
};

// A null member reads as the member's missing value in every kind below: the server sends
// null for what it has none of, and one such member must not make a whole list unreadable.
// A value of another wrong type is still an error.

struct Boolean {
  static Result<void> read(bool& m, const Json& j) {
    if (j.is_null()) {
      m = false;
      return {};
    }
    // Strict about the type: 0, 1 or "true" are errors, not booleans.
    if (!j.is_boolean()) return std::unexpected(type_error(j, "a boolean"));
    m = j.get<bool>();
    return {};
  }
  static bool written(bool) { return true; }
  static void text(bool m, std::string& out) { out += m ? "true" : "false"; }
  static Json value(bool m) { return Json(m); }
};

// For members whose JSON type is left open: 5 stays a number and "5" stays a text when written
// again. No value is refused, and null is kept as null.
struct Untyped {
  static Result<void> read(Json& m, const Json& j) {
    m = j;
    return {};
  }
  static bool written(const Json&) { return true; }
  static void text(const Json& m, std::string& out) { append_value(m, out); }
  static Json value(const Json& m) { return m; }
};

// Optional untyped value that is still written, as null, when absent.
struct OptionalUntypedAsNull {
  static Result<void> read(std::optional<Json>& m, const Json& j) {
    // An explicit null and a missing member end up the same, and both are written as null.
    if (j.is_null()) {
      m.reset();
    } else {
      m = j;
    }
    return {};
  }
  static bool written(const std::optional<Json>&) { return true; }
  static void text(const std::optional<Json>& m, std::string& out) {
    if (m) {
      append_value(*m, out);
    } else {
      out += "null";
    }
  }
  static Json value(const std::optional<Json>& m) { return m ? *m : Json(nullptr); }
};

// Optional untyped value that leaves no member at all when absent.
struct OptionalUntyped : OptionalUntypedAsNull {
  // Hides the inherited function. Kind::written is looked up by name at compile time in field(),
  // so no virtual call is needed; the other functions are the inherited ones.
  static bool written(const std::optional<Json>& m) { return m.has_value(); }
};

// Unlike NullTolerantText, this keeps "" apart from null: empty text is present and written, null
// is absent and leaves no member.
struct OptionalText {
  static Result<void> read(std::optional<std::string>& m, const Json& j) {
    if (j.is_null()) {
      m.reset();
    } else if (j.is_string()) {
      m = j.get_ref<const std::string&>();
    } else {
      return std::unexpected(type_error(j, "a string"));
    }
    return {};
  }
  static bool written(const std::optional<std::string>& m) { return m.has_value(); }
  // Dereferences without a test, which holds only because the writers ask written first.
  static void text(const std::optional<std::string>& m, std::string& out) { append_string(*m, out); }
  static Json value(const std::optional<std::string>& m) { return Json(*m); }
};

// Three states: true, false and absent. A false is written; only the absent one leaves no member.
struct OptionalBoolean {
  static Result<void> read(std::optional<bool>& m, const Json& j) {
    if (j.is_null()) {
      m.reset();
    } else if (j.is_boolean()) {
      m = j.get<bool>();
    } else {
      return std::unexpected(type_error(j, "a boolean"));
    }
    return {};
  }
  static bool written(const std::optional<bool>& m) { return m.has_value(); }
  static void text(const std::optional<bool>& m, std::string& out) { out += *m ? "true" : "false"; }
  static Json value(const std::optional<bool>& m) { return Json(*m); }
};

// A record inside a record. It is written even when null was read, so null comes back as an object
// holding the members of an empty T.
template <class T>
struct Nested {
  static Result<void> read(T& m, const Json& j) {
    if (j.is_null()) {
      m = T{};
      return {};
    }
    auto r = read_record<T>(j);
    if (!r) return std::unexpected(r.error());
    // Assigned only after the whole record was read, so an error leaves the member as it was.
    m = std::move(*r);
    return {};
  }
  static bool written(const T&) { return true; }
  static void text(const T& m, std::string& out) { append_record_text(m, out); }
  static Json value(const T& m) { return record_value(m); }
};

// As Nested, but null stays distinguishable: it resets the member and no key is written for it.
template <class T>
struct OptionalNested {
  static Result<void> read(std::optional<T>& m, const Json& j) {
    if (j.is_null()) {
      m.reset();
      return {};
    }
    auto r = read_record<T>(j);
    if (!r) return std::unexpected(r.error());
    m = std::move(*r);
    return {};
  }
  static bool written(const std::optional<T>& m) { return m.has_value(); }
  static void text(const std::optional<T>& m, std::string& out) { append_record_text(*m, out); }
  static Json value(const std::optional<T>& m) { return record_value(*m); }
};

// Null reads as an empty list and is written as []. One unreadable element fails the whole list,
// and with it the record that contains it.
template <class T>
struct List {
  static Result<void> read(std::vector<T>& m, const Json& j) {
    if (j.is_null()) {
      m.clear();
      return {};
    }
    auto r = read_record_list<T>(j);
    if (!r) return std::unexpected(r.error());
    m = std::move(*r);
    return {};
  }
  static bool written(const std::vector<T>&) { return true; }
  static void text(const std::vector<T>& m, std::string& out) { append_record_list_text(m, out); }
  static Json value(const std::vector<T>& m) { return record_list_value(m); }
};

// The questions of a test: one that cannot be read is left out rather than failing the test
// and, with it, the whole list.
struct QuestionList : List<TestV2Question> {
  // Hides List's read while the writing functions are inherited. Of three questions with an
  // unreadable second one, the first and third are kept in order.
  static Result<void> read(std::vector<TestV2Question>& m, const Json& j) {
    m.clear();
    if (j.is_null()) return {};
    // Tolerance covers single elements only; an object or a text in place of the array still fails
    // the test.
    if (!j.is_array()) return std::unexpected(type_error(j, "a sequence"));
    m.reserve(j.size());
    for (const auto& element : j) {
      auto r = read_record<TestV2Question>(element);
      if (!r) {
        log::warn("📝 [TESTS] Question left out: {}", r.error().message);
        continue;
      }
      m.push_back(std::move(*r));
    }
    return {};
  }
};

// Keeps an absent list apart from an empty one: [] is present and written as [], null is absent
// and leaves no member.
template <class T>
struct OptionalList {
  static Result<void> read(std::optional<std::vector<T>>& m, const Json& j) {
    if (j.is_null()) {
      m.reset();
      return {};
    }
    auto r = read_record_list<T>(j);
    if (!r) return std::unexpected(r.error());
    m = std::move(*r);
    return {};
  }
  static bool written(const std::optional<std::vector<T>>& m) { return m.has_value(); }
  static void text(const std::optional<std::vector<T>>& m, std::string& out) {
    append_record_list_text(*m, out);
  }
  static Json value(const std::optional<std::vector<T>>& m) { return record_list_value(*m); }
};

// Finds the class a member pointer belongs to: for &TestOption::oto_id, a std::string
// TestOption::*, type is TestOption. That lets field() be called without naming the record.
template <class>
struct MemberClass;
template <class R, class T>
struct MemberClass<T R::*> {
  using type = R;
};

// Builds one table entry from a kind and a member pointer. M is a template parameter, so the
// lambdas need no capture and convert to the plain function pointers that Field stores.
template <class Kind, auto M>
constexpr Field<typename MemberClass<decltype(M)>::type> field(std::string_view key) {
  using R = typename MemberClass<decltype(M)>::type;
  return Field<R>{
      key,
      [](R& r, const Json& j) { return Kind::read(r.*M, j); },
      [](const R& r) { return Kind::written(r.*M); },
      [](const R& r, std::string& out) { Kind::text(r.*M, out); },
      [](const R& r) { return Kind::value(r.*M); },
  };
}

// ---- the records -------------------------------------------------------------------

// The first 21 members are shared, key for key, by the overview and the details.
#define TAMSKET_TEST_HEADER_FIELDS(R)                                      \
  field<NullTolerantText, &R::ot_id>("ot_id"),                             \
      field<NullTolerantText, &R::ot_title>("ot_title"),                   \
      field<NullTolerantText, &R::ot_desc>("ot_desc"),                     \
      field<Untyped, &R::ot_total_marks>("ot_total_marks"),                \
      field<Untyped, &R::ot_duration>("ot_duration"),                      \
      field<Untyped, &R::ot_negative_marking>("ot_negative_marking"),      \
      field<Untyped, &R::ot_passing_percentage>("ot_passing_percentage"),  \
      field<Untyped, &R::ot_maximum_attempts>("ot_maximum_attempts"),      \
      field<NullTolerantText, &R::ot_start_date>("ot_start_date"),         \
      field<NullTolerantText, &R::ot_end_date>("ot_end_date"),             \
      field<Boolean, &R::ot_result_declared>("ot_result_declared"),        \
      field<Untyped, &R::ot_campus_id>("ot_campus_id"),                    \
      field<Boolean, &R::ot_is_active>("ot_is_active"),                    \
      field<Boolean, &R::ot_is_draft>("ot_is_draft"),                      \
      field<NullTolerantText, &R::ot_created_at>("ot_created_at"),         \
      field<NullTolerantText, &R::ot_updated_at>("ot_updated_at"),         \
      field<Untyped, &R::ot_created_by>("ot_created_by"),                  \
      field<Untyped, &R::ot_no_of_questions>("ot_no_of_questions"),        \
      field<OptionalUntypedAsNull, &R::ot_old_test_id>("ot_old_test_id"),  \
      field<OptionalUntypedAsNull, &R::ot_comp_perc>("ot_comp_perc"),      \
      field<Boolean, &R::ot_has_div>("ot_has_div")

// The 21 shared members and 9 of its own make 30. The array size must equal the number of entries:
// too many do not compile, but too few would leave trailing entries with null function pointers
// that the writers then call.
template <>
struct Spec<TestOverview> {
  using R = TestOverview;
  static constexpr std::string_view name = "struct TestOverview";
  static constexpr bool positional = true;
  static std::span<const Field<R>> fields() {
    // Built once, on the first call, and kept for the life of the program, so the returned span
    // stays valid.
    static const std::array<Field<R>, 30> table = {
        TAMSKET_TEST_HEADER_FIELDS(R),
        field<NullTolerantText, &R::campus_name>("campus_name"),
        field<NullTolerantText, &R::cat_id>("cat_id"),
        field<NullTolerantText, &R::sub_cat_id>("sub_cat_id"),
        field<NullTolerantText, &R::division_id>("division_id"),
        field<Untyped, &R::total_students>("total_students"),
        field<Untyped, &R::total_students_division>("total_students_division"),
        field<Untyped, &R::total_attempts>("total_attempts"),
        field<NullTolerantText, &R::attempt_ids>("attempt_ids"),
        field<NullTolerantText, &R::attempted_at>("attempted_at"),
    };
    return table;
  }
};

// The shared members take positions 0 to 20 and questions follows at 21. Its kind is QuestionList,
// so an unreadable question does not cost the test.
template <>
struct Spec<TestDetails> {
  using R = TestDetails;
  static constexpr std::string_view name = "struct TestDetails";
  static constexpr bool positional = true;
  static std::span<const Field<R>> fields() {
    static const std::array<Field<R>, 22> table = {
        TAMSKET_TEST_HEADER_FIELDS(R),
        field<QuestionList, &R::questions>("questions"),
    };
    return table;
  }
};

#undef TAMSKET_TEST_HEADER_FIELDS

// In a TestV2Question these members share their object with "options", which has no entry here and
// is therefore ignored by read_object. At least one member must be of a kind that is written
// unconditionally, since the hand-written text form relies on a non-empty object.
template <>
struct Spec<OnlineTestQuestion> {
  using R = OnlineTestQuestion;
  static constexpr std::string_view name = "struct OnlineTestQuestion";
  static constexpr bool positional = true;
  static std::span<const Field<R>> fields() {
    static const std::array<Field<R>, 9> table = {
        field<NullTolerantText, &R::otq_id>("otq_id"),
        field<NullTolerantText, &R::otq_question>("otq_question"),
        field<NullTolerantText, &R::otq_question_type>("otq_question_type"),
        field<NullTolerantText, &R::otq_blob>("otq_blob"),
        field<NullTolerantText, &R::otq_test_id>("otq_test_id"),
        field<Untyped, &R::otq_marks>("otq_marks"),
        field<Boolean, &R::otq_active>("otq_active"),
        field<NullTolerantText, &R::otq_answer>("otq_answer"),
        field<OptionalUntyped, &R::otq_old_ques_id>("otq_old_ques_id"),
    };
    return table;
  }
};

// The "oto_" keys are matched exactly, case included. oto_blob is the text from which the image
// downloads take an option's addresses.
template <>
struct Spec<TestOption> {
  using R = TestOption;
  static constexpr std::string_view name = "struct TestOption";
  static constexpr bool positional = true;
  static std::span<const Field<R>> fields() {
    static const std::array<Field<R>, 5> table = {
        field<NullTolerantText, &R::oto_id>("oto_id"),
        field<NullTolerantText, &R::oto_question_id>("oto_question_id"),
        field<NullTolerantText, &R::oto_option>("oto_option"),
        field<Boolean, &R::oto_is_answer>("oto_is_answer"),
        field<NullTolerantText, &R::oto_blob>("oto_blob"),
    };
    return table;
  }
};

// Counts and marks are Untyped, so numbers and texts are both accepted and go out as they came in;
// flags and times are checked for their type.
template <>
struct Spec<TestAttemptOverview> {
  using R = TestAttemptOverview;
  static constexpr std::string_view name = "struct TestAttemptOverview";
  static constexpr bool positional = true;
  static std::span<const Field<R>> fields() {
    static const std::array<Field<R>, 17> table = {
        field<NullTolerantText, &R::ta_id>("ta_id"),
        field<NullTolerantText, &R::ta_test_id>("ta_test_id"),
        field<Untyped, &R::ta_user_id>("ta_user_id"),
        field<Boolean, &R::ta_is_completed>("ta_is_completed"),
        field<Boolean, &R::ta_is_evaluated>("ta_is_evaluated"),
        field<Untyped, &R::ta_alerts>("ta_alerts"),
        field<NullTolerantText, &R::ta_started_at>("ta_started_at"),
        field<NullTolerantText, &R::ta_continue_till>("ta_continue_till"),
        field<NullTolerantText, &R::ta_updated_at>("ta_updated_at"),
        field<Untyped, &R::ta_obtained_marks>("ta_obtained_marks"),
        field<Untyped, &R::ta_total_marks>("ta_total_marks"),
        field<Untyped, &R::ta_total_questions>("ta_total_questions"),
        field<Untyped, &R::ta_attempted_questions>("ta_attempted_questions"),
        field<Untyped, &R::ta_correct_answers>("ta_correct_answers"),
        field<Untyped, &R::ta_total_time_taken>("ta_total_time_taken"),
        field<Untyped, &R::ta_nth_attempt>("ta_nth_attempt"),
        field<OptionalUntyped, &R::ta_old_attempt_id>("ta_old_attempt_id"),
    };
    return table;
  }
};

// Option is a nested object of its own here, unlike in TestV2Question, where the question's
// members lie directly beside the options.
template <>
struct Spec<OptionDTO> {
  using R = OptionDTO;
  static constexpr std::string_view name = "struct OptionDTO";
  static constexpr bool positional = true;
  static std::span<const Field<R>> fields() {
    static const std::array<Field<R>, 2> table = {
        field<Nested<TestOption>, &R::Option>("Option"),
        field<Boolean, &R::is_user_attempted>("is_user_attempted"),
    };
    return table;
  }
};

// user_attempt_text and correct leave no key when they are null, so a question without them is
// written with only "Question" and "Options".
template <>
struct Spec<QuestionDTO> {
  using R = QuestionDTO;
  static constexpr std::string_view name = "struct QuestionDTO";
  static constexpr bool positional = true;
  static std::span<const Field<R>> fields() {
    static const std::array<Field<R>, 4> table = {
        field<Nested<OnlineTestQuestion>, &R::Question>("Question"),
        field<OptionalText, &R::user_attempt_text>("user_attempt_text"),
        field<OptionalBoolean, &R::correct>("correct"),
        field<List<OptionDTO>, &R::Options>("Options"),
    };
    return table;
  }
};

// The key "TestDetails" differs from the member's name; the table is the only link between the
// two. The nested details follow the same rules as in TestData, including the tolerance for
// unreadable questions.
template <>
struct Spec<TestAttemptDetails> {
  using R = TestAttemptDetails;
  static constexpr std::string_view name = "struct TestAttemptDetails";
  static constexpr bool positional = true;
  static std::span<const Field<R>> fields() {
    static const std::array<Field<R>, 2> table = {
        field<Nested<TestDetails>, &R::test_details>("TestDetails"),
        field<List<QuestionDTO>, &R::Questions>("Questions"),
    };
    return table;
  }
};

// Both nested records are written even if the input had null or nothing for them, as objects with
// empty members.
template <>
struct Spec<AttemptResponse> {
  using R = AttemptResponse;
  static constexpr std::string_view name = "struct AttemptResponse";
  static constexpr bool positional = true;
  static std::span<const Field<R>> fields() {
    static const std::array<Field<R>, 5> table = {
        field<Nested<TestAttemptOverview>, &R::test_attempt_overview>("TestAttemptOverview"),
        field<NullTolerantText, &R::UserFirstName>("UserFirstName"),
        field<NullTolerantText, &R::UserLastName>("UserLastName"),
        field<NullTolerantText, &R::UserEmail>("UserEmail"),
        field<Nested<TestAttemptDetails>, &R::test_attempt_details>("TestAttemptDetails"),
    };
    return table;
  }
};

// details and attempts may be missing, and then no key is written for them. Code that uses a test
// must check details first, as the image downloads do.
template <>
struct Spec<TestData> {
  using R = TestData;
  static constexpr std::string_view name = "struct TestData";
  static constexpr bool positional = true;
  static std::span<const Field<R>> fields() {
    static const std::array<Field<R>, 3> table = {
        field<Nested<TestOverview>, &R::overview>("overview"),
        field<OptionalNested<TestDetails>, &R::details>("details"),
        field<OptionalList<AttemptResponse>, &R::attempts>("attempts"),
    };
    return table;
  }
};

// ---- the generic reader and writers -------------------------------------------------

template <class R>
Result<R> read_object(const Json& object) {
  // Members that the object lacks keep the values of this empty record, so a missing member is no
  // error.
  R record{};
  const auto fields = Spec<R>::fields();
  // A parsed object holds its members once each, in byte order of their names.
  for (const auto& [name, value] : object.items()) {
    for (const auto& f : fields) {
      // A name without an entry falls through the inner loop and is ignored, so extra members from
      // the server do no harm; they are also not written again.
      if (f.key == name) {
        // The first error ends the record. Since the members come sorted by name, the error
        // reported is the first by name, not by table order.
        if (auto r = f.read(record, value); !r) return std::unexpected(r.error());
        break;
      }
    }
  }
  return record;
}

template <class R>
Result<R> read_positional(const Json& array) {
  R record{};
  const auto fields = Spec<R>::fields();
  // A short array fills only the leading members: ["7","Algebra"] read as TestOverview sets ot_id
  // and ot_title and leaves the other 28 at their empty values.
  const std::size_t n = std::min(array.size(), fields.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (auto r = fields[i].read(record, array[i]); !r) return std::unexpected(r.error());
  }
  // Checked after the elements were read, so a wrong type among the known positions is reported
  // before the excess length.
  if (array.size() > fields.size())
    return fail(fmt::format("invalid length {}, expected fewer elements in array", array.size()));
  return record;
}

}  // namespace

template <class R>
Result<R> read_record(const Json& value) {
  // Null is an error at this level; the tolerance for it lies in the member kinds, which test for
  // null before they call this.
  if (value.is_object()) return read_object<R>(value);
  if (value.is_array() && Spec<R>::positional) return read_positional<R>(value);
  return std::unexpected(type_error(value, Spec<R>::name));
}

// Builds a Json object, whose members are sorted by name. Where the declared order matters,
// append_record_text is the one to use.
template <class R>
Json record_value(const R& record) {
  Json out = Json::object();
  for (const auto& f : Spec<R>::fields()) {
    // Asking written first is required, not just tidy: value dereferences an optional member.
    if (f.written(record)) out[std::string(f.key)] = f.value(record);
  }
  return out;
}

template <class R>
void append_record_text(const R& record, std::string& out) {
  out += '{';
  // Tracks whether a member has been written rather than the index, because skipped members must
  // not leave a comma behind.
  bool first = true;
  for (const auto& f : Spec<R>::fields()) {
    if (!f.written(record)) continue;
    if (!first) out += ',';
    first = false;
    append_string(f.key, out);
    out += ':';
    f.text(record, out);
  }
  out += '}';
}

// The question's keys stand beside "options" in one object, so the two are read from it
// separately. "options" sorts before every "otq_" key, so its failure is the one reported
// first, as for any other record.
template <>
Result<TestV2Question> read_record<TestV2Question>(const Json& value) {
  // An array is refused here: with two structures in one object there is no single table to give
  // the positions a meaning.
  if (!value.is_object()) return std::unexpected(type_error(value, "struct TestV2Question"));
  TestV2Question out;
  // A missing or null "options" leaves the vector empty. A list that is present is read strictly,
  // so one bad option makes the question unreadable, and QuestionList then leaves that question
  // out.
  if (auto it = value.find("options"); it != value.end() && !it->is_null()) {
    auto options = read_record_list<TestOption>(*it);
    if (!options) return std::unexpected(options.error());
    out.options = std::move(*options);
  }
  // Calls read_object directly, as value is known to be an object; "options" matches none of the
  // question's keys and is passed over.
  auto question = read_object<OnlineTestQuestion>(value);
  if (!question) return std::unexpected(question.error());
  out.question = std::move(*question);
  return out;
}

template <>
Json record_value<TestV2Question>(const TestV2Question& record) {
  // The question's value is already the object wanted, so the options are added to it as one more
  // member.
  Json out = record_value(record.question);
  out["options"] = record_list_value(record.options);
  return out;
}

template <>
void append_record_text<TestV2Question>(const TestV2Question& record, std::string& out) {
  append_record_text(record.question, out);
  out.pop_back();  // reopen the question's object to add "options" to it
  // The leading comma is right because the question's object is never empty: its first eight
  // members are written unconditionally. {"otq_id":"5",...} thus becomes
  // {"otq_id":"5",...,"options":[...]}.
  out += ",\"options\":";
  append_record_list_text(record.options, out);
  out += '}';
}

// Strict counterpart of QuestionList: the first unreadable element ends the reading and its error
// is returned, without the elements read so far. Null is refused as well.
template <class R>
Result<std::vector<R>> read_record_list(const Json& value) {
  if (!value.is_array()) return std::unexpected(type_error(value, "a sequence"));
  std::vector<R> out;
  out.reserve(value.size());
  for (const auto& element : value) {
    auto r = read_record<R>(element);
    if (!r) return std::unexpected(r.error());
    out.push_back(std::move(*r));
  }
  return out;
}

// Keeps the order of the records; an empty vector gives [] and not null.
template <class R>
Json record_list_value(const std::vector<R>& records) {
  Json out = Json::array();
  for (const auto& r : records) out.push_back(record_value(r));
  return out;
}

// Appends to out and does not clear it, so a caller can build a larger text around the list.
template <class R>
void append_record_list_text(const std::vector<R>& records, std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i) out += ',';
    append_record_text(records[i], out);
  }
  out += ']';
}

// The templates are defined in this source file and the Specs lie in its unnamed namespace, so
// other source files cannot instantiate them. Each record used elsewhere must be instantiated here
// or its users will not link.
#define TAMSKET_RECORD_INSTANCES(R)                                          \
  template Result<R> read_record<R>(const Json&);                            \
  template Json record_value<R>(const R&);                                   \
  template void append_record_text<R>(const R&, std::string&);               \
  template Result<std::vector<R>> read_record_list<R>(const Json&);          \
  template Json record_list_value<R>(const std::vector<R>&);                 \
  template void append_record_list_text<R>(const std::vector<R>&, std::string&);

// A new record needs both a Spec above and a line here.
TAMSKET_RECORD_INSTANCES(TestOverview)
TAMSKET_RECORD_INSTANCES(TestDetails)
TAMSKET_RECORD_INSTANCES(OnlineTestQuestion)
TAMSKET_RECORD_INSTANCES(TestOption)
TAMSKET_RECORD_INSTANCES(TestAttemptOverview)
TAMSKET_RECORD_INSTANCES(OptionDTO)
TAMSKET_RECORD_INSTANCES(QuestionDTO)
TAMSKET_RECORD_INSTANCES(TestAttemptDetails)
TAMSKET_RECORD_INSTANCES(AttemptResponse)
TAMSKET_RECORD_INSTANCES(TestData)

template Result<std::vector<TestV2Question>> read_record_list<TestV2Question>(const Json&);
// For TestV2Question only the list functions are instantiated; its three single-record functions
// are full specialisations and so already have their definitions above.
template Json record_list_value<TestV2Question>(const std::vector<TestV2Question>&);
template void append_record_list_text<TestV2Question>(const std::vector<TestV2Question>&, std::string&);

#undef TAMSKET_RECORD_INSTANCES

namespace {

// Reads a record and writes it straight back, which shows what survives the tables: unknown
// members vanish and missing ones appear with their empty values, unless their kind leaves them
// out.
template <class R>
Result<std::string> rewrite_as(const Json& value, bool value_form) {
  auto r = read_record<R>(value);
  if (!r) return std::unexpected(r.error());
  // The two forms differ in member order: sorted by name through a Json value, or as declared
  // through the text writer.
  if (value_form) return to_json_text(record_value(*r));
  return record_text(*r);
}

}  // namespace

Result<std::string> rewrite_record(std::string_view type, std::string_view json_text, bool value_form) {
  // Parsed before the type is looked at, so bad JSON is reported even when the type name is
  // unknown too.
  auto parsed = parse_json(json_text);
  if (!parsed) return std::unexpected(parsed.error());
  const Json& v = *parsed;
  // Handled apart from the rest because a list is not a record and has no Spec; it goes through
  // the list functions instead.
  if (type == "TestList") {
    auto list = read_test_list(v);
    if (!list) return std::unexpected(list.error());
    return value_form ? to_json_text(test_list_value(*list)) : test_list_text(*list);
  }
  if (type == "TestData") return rewrite_as<TestData>(v, value_form);
  if (type == "TestOverview") return rewrite_as<TestOverview>(v, value_form);
  if (type == "TestDetails") return rewrite_as<TestDetails>(v, value_form);
  if (type == "TestV2Question") return rewrite_as<TestV2Question>(v, value_form);
  if (type == "OnlineTestQuestion") return rewrite_as<OnlineTestQuestion>(v, value_form);
  if (type == "TestOption") return rewrite_as<TestOption>(v, value_form);
  if (type == "AttemptResponse") return rewrite_as<AttemptResponse>(v, value_form);
  if (type == "TestAttemptOverview") return rewrite_as<TestAttemptOverview>(v, value_form);
  if (type == "TestAttemptDetails") return rewrite_as<TestAttemptDetails>(v, value_form);
  if (type == "QuestionDTO") return rewrite_as<QuestionDTO>(v, value_form);
  if (type == "OptionDTO") return rewrite_as<OptionDTO>(v, value_form);
  return fail(fmt::format("unknown record type {}", type));
}

}  // namespace tamsket::online_tests
