/*
 * Turns the JSON download list of a lab into a LabPackage and then judges whether it may be used.
 * Reading and checking are separate steps: read_package settles that the members are present and
 * of the right type, stopping at the first bad one, while validate applies the limits on counts,
 * sizes, paths and URLs. A package that was read therefore still has to go through validate. Both
 * record readers share one lookup that accepts named or positional members. The path and id
 * parsers keep no state and also serve request paths and folder names.
 */
#include "modules/duzivev_labs/package.hpp"

#include <charconv>
#include <unordered_set>

#include <fmt/format.h>

namespace tamsket::duzivev_labs {
namespace {

Result<std::string> read_text(const Json& v) {
  if (!v.is_string()) return fail(invalid_type_text(v, "a string"));
  return v.get<std::string>();
}

Result<std::optional<std::string>> read_optional_text(const Json* v) {
  // Absent and null both give an empty optional; a present value of another type is still an
  // error.
  if (!v || v->is_null()) return std::optional<std::string>{};
  auto s = read_text(*v);
  if (!s) return std::unexpected(s.error());
  return std::optional<std::string>(std::move(*s));
}

Result<std::uint64_t> read_u64(const Json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  // A non-negative number may also be held as signed, for instance in JSON built by code. The sign
  // is checked before the cast, which would turn -1 into 2^64 - 1. A float such as 5.0 is neither
  // kind and ends in the type error.
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    if (n >= 0) return static_cast<std::uint64_t>(n);
    return fail(fmt::format("invalid value: integer `{}`, expected u64", n));
  }
  return fail(invalid_type_text(v, "u64"));
}

// The record's members by name (object form) or by position (array form).
class Fields {
 public:
  // Lines the members up with `names`, so index i means names[i] in both forms and callers must
  // count in the order they passed. The stored pointers refer into `v`, which must outlive the
  // result.
  static Result<Fields> of(const Json& v, std::string_view record, std::initializer_list<const char*> names) {
    Fields f;
    f.names_.assign(names.begin(), names.end());
    if (v.is_object()) {
      for (auto* n : names) {
        auto it = v.find(n);
        // nullptr marks an absent key, as distinct from a JSON null, which required() lets through
        // to the caller's type check.
        f.values_.push_back(it == v.end() ? nullptr : &*it);
      }
      return f;
    }
    if (v.is_array()) {
      // Positions carry no names, so the count must be exact: a PackageFile without an md5 is four
      // values with null in third place, not three.
      if (v.size() != names.size())
        return fail(fmt::format("invalid length {}, expected struct {} with {} elements", v.size(), record,
                                names.size()));
      for (const auto& e : v) f.values_.push_back(&e);
      return f;
    }
    return fail(invalid_type_text(v, fmt::format("struct {}", record)));
  }

  const Json* optional(std::size_t i) const { return values_[i]; }
  Result<const Json*> required(std::size_t i) const {
    if (!values_[i]) return fail(fmt::format("missing field `{}`", names_[i]));
    return values_[i];
  }

 private:
  std::vector<const char*> names_;
  std::vector<const Json*> values_;
};

// Evaluates `expr` once and, on an error, returns it from the enclosing function, which must
// itself return a Result.
#define TRY_ASSIGN(target, expr)                    \
  do {                                              \
    auto tried_ = (expr);                           \
    if (!tried_) return std::unexpected(tried_.error()); \
    target = std::move(*tried_);                    \
  } while (0)

}  // namespace

Result<PackageFile> read_package_file(const Json& value) {
  auto fields = Fields::of(value, "PackageFile", {"path", "size", "md5", "url"});
  if (!fields) return std::unexpected(fields.error());
  PackageFile f;
  const Json* v = nullptr;
  TRY_ASSIGN(v, fields->required(0));
  TRY_ASSIGN(f.path, read_text(*v));
  TRY_ASSIGN(v, fields->required(1));
  TRY_ASSIGN(f.size, read_u64(*v));
  TRY_ASSIGN(f.md5, read_optional_text(fields->optional(2)));
  TRY_ASSIGN(v, fields->required(3));
  TRY_ASSIGN(f.url, read_text(*v));
  return f;
}

Result<LabPackage> read_package(const Json& value) {
  auto fields = Fields::of(value, "LabPackage", {"lab_id", "name", "updated_at", "issued_at", "entry", "files"});
  if (!fields) return std::unexpected(fields.error());
  LabPackage p;
  const Json* v = nullptr;
  TRY_ASSIGN(v, fields->required(0));
  auto id = json_as_i64(*v);
  if (!id) return std::unexpected(id.error());
  p.lab_id = *id;
  TRY_ASSIGN(v, fields->required(1));
  TRY_ASSIGN(p.name, read_text(*v));
  TRY_ASSIGN(v, fields->required(2));
  TRY_ASSIGN(p.updated_at, read_text(*v));
  TRY_ASSIGN(v, fields->required(3));
  TRY_ASSIGN(p.issued_at, read_text(*v));
  TRY_ASSIGN(v, fields->required(4));
  TRY_ASSIGN(p.entry, read_text(*v));
  TRY_ASSIGN(v, fields->required(5));
  if (!v->is_array()) return fail(invalid_type_text(*v, "a sequence"));
  p.files.reserve(v->size());
  for (const auto& e : *v) {
    auto f = read_package_file(e);
    if (!f) return std::unexpected(f.error());
    p.files.push_back(std::move(*f));
  }
  return p;
}

bool safe_rel_path(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  // Walks every piece, the last included: "a//b" fails on its empty middle piece and "a/" on its
  // empty last one, while "a/..b" passes.
  for (;;) {
    auto end = path.find('/', start);
    auto piece = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (piece.empty() || piece == "." || piece == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

Result<void> validate(const LabPackage& package) {
  if (package.lab_id <= 0) return fail("Invalid lab");
  if (package.files.empty() || package.files.size() > kMaxPackageFiles)
    return fail("This lab has too many files to download");
  std::uint64_t total = 0;
  for (const auto& f : package.files) {
    // `total` never exceeds the limit, so the subtraction cannot wrap, whereas adding a size near
    // 2^64 first could. With 524,287,000 bytes counted, a file of 1,000 still fits and one of
    // 1,001 does not.
    if (f.size > kMaxPackageBytes - total) return fail("This lab is too large to download");
    total += f.size;
  }
  if (package.updated_at.empty() || package.issued_at.empty()) return fail("The download list is incomplete");
  std::unordered_set<std::string_view> seen;
  for (const auto& f : package.files) {
    // A repeated path is refused because blob names derive from the path alone, so both files
    // would share one blob.
    if (!safe_rel_path(f.path) || !seen.insert(f.path).second)
      return fail(fmt::format("The download list has an invalid path: {}", f.path));
    if (!f.url.starts_with("https://")) return fail(fmt::format("{} is not served over https", f.path));
  }
  // Membership also proves the entry is a clean relative path, since each path in `seen` has
  // passed that check.
  if (!seen.contains(package.entry)) return fail("The download list does not include the lab's entry file");
  return {};
}

std::optional<std::int64_t> parse_lab_id(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  // from_chars takes the '-' but not a '+'.
  std::string_view number = negative ? text : digits;
  std::int64_t value = 0;
  auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // A value outside int64, such as 9223372036854775808, gives nullopt. Leading zeros are accepted,
  // so "007" is 7.
  if (ec != std::errc() || ptr != number.data() + number.size()) return std::nullopt;
  return value;
}

}  // namespace tamsket::duzivev_labs
