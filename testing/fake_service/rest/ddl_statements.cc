/*
 * Runs CREATE, DROP, ALTER and TRUNCATE statements against a catalog kept in SQLite. The SQL text
 * is cut into tokens once, a recursive-descent parser walks them with a single index, and a runner
 * pulls clauses from that parser while it checks them against the stored tables and applies the
 * change. Refusals are thrown as exceptions, and the entry point wraps the run in a savepoint so
 * that a throw at a late step undoes the earlier ones. Parser and runner keep references to the
 * request, which has to outlive them. Two helpers reuse the parser to look at a statement's first
 * words without a catalog.
 */
#include "testing/fake_service/rest/ddl_statements.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "absl/strings/ascii.h"
#include "absl/strings/numbers.h"
#include "absl/strings/str_split.h"
#include "testing/fake_service/rest/schema_store.h"
#include "testing/fake_service/rest/service_errors.h"
#include "testing/fake_service/rest/sqlite_statement.h"

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

// Keywords are matched on `text` of kWord tokens, so a back-quoted `table` stays a name and is not
// taken for the keyword. `raw` and `offset` serve error messages and give back the case the user
// wrote.
struct Tok {
  enum Kind { kWord, kName, kString, kNumber, kPunct, kEnd } kind;
  std::string text;   // a word upper-cased, a name or string decoded
  std::string raw;    // as written
  std::size_t offset = 0;
  bool spaced = false;  // blanks or a comment before it
};

// Expects a whole literal as the tokenizer cuts it, with its quotes and an optional r prefix.
std::string DecodeString(std::string const& raw) {
  // r'...' keeps backslashes; triple quotes hold their inner text.
  std::size_t p = 0;
  bool const is_raw = !raw.empty() && (raw[0] == 'r' || raw[0] == 'R');
  if (is_raw) ++p;
  char const q = raw[p];
  std::size_t open = 1;
  // The size test asks for room for both triple quotes, so that the substr below cannot count one
  // of them twice.
  if (raw.compare(p, 3, std::string(3, q)) == 0 && raw.size() >= p + 6) open = 3;
  auto const body = raw.substr(p + open, raw.size() - p - 2 * open);
  if (is_raw) return body;
  std::string out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    // A backslash that ends the body has nothing to escape and is copied.
    if (body[i] != '\\' || i + 1 == body.size()) {
      out += body[i];
      continue;
    }
    char const c = body[++i];
    switch (c) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      default: out += c;
    }
  }
  return out;
}

// Cuts the text into tokens and drops blanks and comments, which survive only as the `spaced` flag
// of the token after them.
std::vector<Tok> Tokenize(std::string const& s) {
  std::vector<Tok> out;
  std::size_t i = 0;
  bool spaced = false;
  auto const n = s.size();
  // Index just past the closing quote of the literal that opens at `at`, or the end of the text
  // when there is none.
  auto quoted_end = [&](std::size_t at) {
    char const q = s[at];
    if (s.compare(at, 3, std::string(3, q)) == 0) {
      auto e = s.find(std::string(3, q), at + 3);
      return e == std::string::npos ? n : e + 3;
    }
    // A backslash takes the next character with it, so 'it\'s' closes at its last quote; between
    // back quotes it is an ordinary character. The step of two can overshoot the end, hence the
    // min below.
    auto j = at + 1;
    while (j < n && s[j] != q) j += (s[j] == '\\' && q != '`') ? 2 : 1;
    return std::min(n, j + 1);
  };
  while (i < n) {
    char const c = s[i];
    if (absl::ascii_isspace(c)) {
      ++i;
      spaced = true;
      continue;
    }
    if ((c == '-' && i + 1 < n && s[i + 1] == '-') || c == '#') {
      // The line break is left for the blank test above to consume.
      auto e = s.find('\n', i);
      i = e == std::string::npos ? n : e;
      spaced = true;
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      auto e = s.find("*/", i + 2);
      i = e == std::string::npos ? n : e + 2;
      spaced = true;
      continue;
    }
    // Starts as one-character punctuation; the branches below change the kind and the end when
    // something longer begins here.
    Tok t{Tok::kPunct, {}, {}, i, spaced};
    std::size_t end = i + 1;
    if (c == '`') {
      end = quoted_end(i);
      t.kind = Tok::kName;
      t.text = s.substr(i + 1, end - i - 2);
    } else if (c == '\'' || c == '"' ||
               ((c == 'r' || c == 'R') && i + 1 < n && (s[i + 1] == '\'' || s[i + 1] == '"'))) {
      // This branch stands before the one for words, or the r of r'...' would become a word of its
      // own. The search for the end starts at the quote, past the prefix.
      end = quoted_end(c == '\'' || c == '"' ? i : i + 1);
      t.kind = Tok::kString;
      t.text = DecodeString(s.substr(i, end - i));
    } else if (absl::ascii_isalpha(c) || c == '_') {
      while (end < n && (absl::ascii_isalnum(s[end]) || s[end] == '_')) ++end;
      t.kind = Tok::kWord;
      t.text = absl::AsciiStrToUpper(s.substr(i, end - i));
    } else if (absl::ascii_isdigit(c)) {
      while (end < n && (absl::ascii_isalnum(s[end]) || s[end] == '.')) ++end;
      // A number takes in letters and dots, so "123.d.t" is one token. TableName relies on that
      // for projects such as "proj-123", and Integer refuses what is not a plain number.
      t.kind = Tok::kNumber;
      t.text = s.substr(i, end - i);
    } else {
      // Punctuation is one character per token, which lets the ">>" of ARRAY<STRUCT<a INT64>>
      // close two types.
      t.text = std::string(1, c);
    }
    t.raw = s.substr(i, end - i);
    out.push_back(std::move(t));
    i = end;
    spaced = false;
  }
  // The list ends in kEnd even for empty text, so the parser has a token to look at and an offset
  // for "end of statement".
  out.push_back({Tok::kEnd, "", "", n, spaced});
  return out;
}

// A table name with its defaults filled in.
struct Name {
  std::string project;
  std::string dataset;
  std::string table;
};

// Reads the token list from left to right. The At methods look without moving, the Take methods
// move past a match and return false without moving otherwise, and the Expect methods throw where
// Take would return false.
class Parser {
 public:
  explicit Parser(DdlRequest const& r) : r_(r), t_(Tokenize(r.sql)) {}

  Tok const& Peek(std::size_t ahead = 0) const {
    // Looking past the end gives the kEnd token again, so callers need no bounds check.
    return t_[std::min(k_ + ahead, t_.size() - 1)];
  }
  bool AtWord(char const* w, std::size_t ahead = 0) const {
    return Peek(ahead).kind == Tok::kWord && Peek(ahead).text == w;
  }
  bool AtPunct(char const* p) const {
    return Peek().kind == Tok::kPunct && Peek().text == p;
  }
  bool TakeWord(char const* w) {
    if (!AtWord(w)) return false;
    ++k_;
    return true;
  }
  bool TakePunct(char const* p) {
    if (!AtPunct(p)) return false;
    ++k_;
    return true;
  }
  // Matches the whole sequence or moves nowhere: on "NOT ENFORCED", a try for NOT NULL leaves NOT
  // in place for the next rule.
  bool TakeWords(std::initializer_list<char const*> words) {
    std::size_t ahead = 0;
    for (auto const* w : words) {
      if (!AtWord(w, ahead++)) return false;
    }
    k_ += words.size();
    return true;
  }
  // Reports the current token, so call it before moving past the offending one.
  [[noreturn]] void Unexpected() const {
    auto const& t = Peek();
    std::string what;
    switch (t.kind) {
      case Tok::kEnd: what = "end of statement"; break;
      case Tok::kWord: what = "keyword " + t.text; break;
      case Tok::kName: what = "identifier \"" + t.text + "\""; break;
      case Tok::kString: what = "string literal " + t.raw; break;
      case Tok::kNumber: what = "integer literal \"" + t.raw + "\""; break;
      case Tok::kPunct: what = "\"" + t.text + "\""; break;
    }
    throw InvalidQuery("Syntax error: Unexpected " + what + " at " +
                       TextPosition(r_.sql, t.offset));
  }
  void ExpectWord(char const* w) {
    if (!TakeWord(w)) Unexpected();
  }
  void ExpectPunct(char const* p) {
    if (!TakePunct(p)) Unexpected();
  }
  // One closing semicolon counts as the end; a second one does not.
  bool AtEnd() const { return Peek().kind == Tok::kEnd || (AtPunct(";") && Peek(1).kind == Tok::kEnd); }
  void ExpectEnd() {
    TakePunct(";");
    if (Peek().kind != Tok::kEnd) Unexpected();
  }
  // The rest of the text from the current token on.
  std::string Rest() const {
    // Cut from the original SQL rather than joined from tokens, which keeps the query's spacing,
    // comments and case. The index does not move, so this is the last thing read from a statement.
    auto text = r_.sql.substr(Peek().offset);
    while (!text.empty() && (absl::ascii_isspace(text.back()) || text.back() == ';')) {
      text.pop_back();
    }
    return text;
  }

  // Keywords are accepted as names, which allows a column called date. An unquoted name comes back
  // as written, not upper-cased.
  std::string Identifier() {
    auto const& t = Peek();
    if (t.kind == Tok::kName || t.kind == Tok::kWord) {
      ++k_;
      return t.kind == Tok::kName ? t.text : t.raw;
    }
    Unexpected();
  }

  // A table name: up to three parts, a back-quoted part may hold dots,
  // a project part may hold dashes ("my-project.d.t").
  Name TableName() {
    auto const begin = Peek().offset;
    std::vector<std::string> parts;
    // Dots are split inside a part as well as between parts. `p.d`.t gives p, d, t, and
    // proj-123.d.t arrives as the single part "proj-123.d.t", because the tokenizer keeps 123.d.t
    // together, and is split here.
    auto add = [&](std::string const& text) {
      for (auto const& p : absl::StrSplit(text, '.')) parts.emplace_back(p);
    };
    auto part = [&] {
      std::string s = Identifier();
      // A dash joins only when no blank stands on either side of it, which is what the tokens'
      // `spaced` flag is kept for.
      while (AtPunct("-") && !Peek().spaced && !Peek(1).spaced &&
             (Peek(1).kind == Tok::kWord || Peek(1).kind == Tok::kNumber)) {
        s += "-" + Peek(1).raw;
        k_ += 2;
      }
      return s;
    };
    add(part());
    while (AtPunct(".")) {
      ++k_;
      add(part());
    }
    if (parts.size() > 3 || parts.back().empty()) {
      throw InvalidQuery("Invalid table name: " + r_.sql.substr(begin, Peek().offset - begin));
    }
    Name n;
    n.table = parts.back();
    if (parts.size() == 1) {
      // A bare table name needs the request's default dataset; with two parts, just the project is
      // defaulted.
      if (r_.default_dataset.empty()) throw MissingDataset(n.table);
      n.project = r_.default_project;
      n.dataset = r_.default_dataset;
    } else if (parts.size() == 2) {
      n.project = r_.default_project;
      n.dataset = parts[0];
    } else {
      n.project = parts[0];
      n.dataset = parts[1];
    }
    return n;
  }

  std::int64_t Integer() {
    std::int64_t v = 0;
    // A minus sign is a separate token, so a negative number is refused here, as are texts like
    // 1.5 that do not read as an integer.
    if (Peek().kind != Tok::kNumber || !absl::SimpleAtoi(Peek().text, &v)) Unexpected();
    ++k_;
    return v;
  }

  // A column type into `field` ("type", "mode" REPEATED, "fields", the
  // parameters).
  void Type(nlohmann::json& field, bool in_array = false) {
    // Aliases map to one name per type, so INT and BIGINT are both stored as INT64. The map is
    // allocated once and not deleted, so no destructor runs at exit.
    static auto const* const kTypes = new std::map<std::string, std::string>{
        {"INT64", "INT64"},   {"INT", "INT64"},          {"SMALLINT", "INT64"},
        {"INTEGER", "INT64"}, {"BIGINT", "INT64"},       {"TINYINT", "INT64"},
        {"BYTEINT", "INT64"}, {"FLOAT64", "FLOAT64"},    {"NUMERIC", "NUMERIC"},
        {"DECIMAL", "NUMERIC"}, {"BIGNUMERIC", "BIGNUMERIC"},
        {"BIGDECIMAL", "BIGNUMERIC"}, {"BOOL", "BOOL"},  {"BOOLEAN", "BOOL"},
        {"STRING", "STRING"}, {"BYTES", "BYTES"},        {"DATE", "DATE"},
        {"TIME", "TIME"},     {"DATETIME", "DATETIME"},  {"TIMESTAMP", "TIMESTAMP"},
        {"JSON", "JSON"},     {"GEOGRAPHY", "GEOGRAPHY"}, {"INTERVAL", "INTERVAL"},
        {"RANGE", "RANGE"},   {"ARRAY", "ARRAY"},        {"STRUCT", "STRUCT"}};
    auto const& t = Peek();
    // Words are upper-cased by now, which makes type names case-insensitive; a back-quoted name is
    // not looked up as a type.
    auto it = t.kind == Tok::kWord ? kTypes->find(t.text) : kTypes->end();
    if (it == kTypes->end()) {
      throw InvalidQuery("Type not found: " + t.raw + " at " +
                         TextPosition(r_.sql, t.offset));
    }
    ++k_;
    auto const type = it->second;
    if (type == "ARRAY") {
      if (in_array) throw InvalidQuery("Arrays of arrays are not supported");
      ExpectPunct("<");
      // The element type fills the same field and the mode is set afterwards: ARRAY<INT64> becomes
      // type INT64 with mode REPEATED. A STRUCT inside the array starts over with in_array false,
      // so its members may be arrays again.
      Type(field, true);
      ExpectPunct(">");
      field["mode"] = "REPEATED";
      return;
    }
    if (type == "STRUCT") {
      field["type"] = "RECORD";
      auto fields = nlohmann::json::array();
      ExpectPunct("<");
      std::set<std::string> names;
      do {
        nlohmann::json sub;
        sub["name"] = Identifier();
        // Member names are compared without regard to case, so a and A clash.
        if (!names.insert(absl::AsciiStrToLower(sub["name"].get<std::string>())).second) {
          throw InvalidQuery("Duplicate field name " + sub["name"].get<std::string>() +
                             " in STRUCT");
        }
        // Set before Type, which overwrites it with REPEATED for an array.
        sub["mode"] = "NULLABLE";
        Type(sub);
        if (TakeWords({"NOT", "NULL"}) && sub["mode"] != "REPEATED") sub["mode"] = "REQUIRED";
        if (AtWord("OPTIONS")) Options(&sub, nullptr);
        fields.push_back(std::move(sub));
      } while (TakePunct(","));
      ExpectPunct(">");
      field["fields"] = std::move(fields);
      return;
    }
    if (type == "RANGE") {
      ExpectPunct("<");
      auto const& e = Peek();
      if (e.kind != Tok::kWord ||
          (e.text != "DATE" && e.text != "DATETIME" && e.text != "TIMESTAMP")) {
        throw InvalidQuery("Unsupported RANGE element type at " +
                           TextPosition(r_.sql, e.offset));
      }
      // The element type goes beside "type" in an object of its own, as in {"rangeElementType":
      // {"type": "DATE"}}.
      field["rangeElementType"] = {{"type", e.text}};
      ++k_;
      ExpectPunct(">");
      field["type"] = "RANGE";
      return;
    }
    field["type"] = type;
    // Parameters are optional; without them no length or precision is recorded.
    if (!TakePunct("(")) return;
    if (type == "STRING" || type == "BYTES") {
      auto const n = Integer();
      if (n <= 0) throw InvalidQuery(type + " length must be positive");
      // Lengths, precision and scale are stored as decimal strings, not JSON numbers.
      field["maxLength"] = std::to_string(n);
    } else if (type == "NUMERIC" || type == "BIGNUMERIC") {
      auto const p = Integer();
      std::int64_t s = 0;
      if (TakePunct(",")) s = Integer();
      // The scale has a limit, and so have the digits before the point, p - s. NUMERIC(38, 9)
      // leaves 29 and passes; NUMERIC(30) has scale 0, leaves 30 and is refused. The precision
      // must also be at least 1 and not below the scale.
      std::int64_t const max_scale = type == "NUMERIC" ? 9 : 38;
      std::int64_t const max_integer = type == "NUMERIC" ? 29 : 38;
      if (s < 0 || s > max_scale || p < std::max<std::int64_t>(1, s) ||
          p - s > max_integer) {
        throw InvalidQuery("Invalid " + type + " precision " + std::to_string(p) +
                           " and scale " + std::to_string(s));
      }
      field["precision"] = std::to_string(p);
      field["scale"] = std::to_string(s);
    } else {
      throw InvalidQuery("Parameterized types are not supported for " + type);
    }
    ExpectPunct(")");
  }

  // OPTIONS(key = value, ...): a description into `field` or `description`;
  // other keys are read and left.
  void Options(nlohmann::json* field, std::string* description) {
    ExpectWord("OPTIONS");
    ExpectPunct("(");
    if (TakePunct(")")) return;
    do {
      auto const key = absl::AsciiStrToLower(Identifier());
      ExpectPunct("=");
      if (key == "description") {
        if (Peek().kind == Tok::kString) {
          if (field != nullptr) (*field)["description"] = Peek().text;
          if (description != nullptr) *description = Peek().text;
          ++k_;
        } else if (!TakeWord("NULL")) {
          Unexpected();
        }
        // In a do-while, continue goes to the condition, so the comma after the description is
        // still read.
        continue;
      }
      // Any other option's value, up to the next top-level "," or ")".
      int depth = 0;
      // Nested brackets are counted so that the commas in labels = [("a", "b"), ("c", "d")] do not
      // end the value. At the end of the text the loop stops and the ")" expected below raises the
      // syntax error.
      while (Peek().kind != Tok::kEnd) {
        if (depth == 0 && (AtPunct(",") || AtPunct(")"))) break;
        if (AtPunct("(") || AtPunct("[")) ++depth;
        if (AtPunct(")") || AtPunct("]")) --depth;
        ++k_;
      }
    } while (TakePunct(","));
    ExpectPunct(")");
  }

  // "NOT ENFORCED" after a key; refused without it, as the service does.
  void NotEnforced(char const* what) {
    if (TakeWords({"NOT", "ENFORCED"})) return;
    throw InvalidQuery(std::string(what) +
                       " constraints must be declared NOT ENFORCED; enforced keys "
                       "are not supported at " +
                       TextPosition(r_.sql, Peek().offset));
  }

  std::vector<std::string> ColumnList() {
    std::vector<std::string> out;
    ExpectPunct("(");
    do out.push_back(Identifier());
    while (TakePunct(","));
    ExpectPunct(")");
    return out;
  }

  // Reads from REFERENCES on; `columns` are the referencing ones, already parsed. The referenced
  // table gets the request's defaults but is not looked up.
  nlohmann::json ForeignKey(std::string key_name, std::vector<std::string> const& columns) {
    ExpectWord("REFERENCES");
    auto const target = TableName();
    auto referenced = ColumnList();
    if (referenced.size() != columns.size()) {
      throw InvalidQuery("The foreign key has " + std::to_string(columns.size()) +
                         " columns but references " + std::to_string(referenced.size()));
    }
    NotEnforced("FOREIGN KEY");
    auto refs = nlohmann::json::array();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // Columns pair up by position, which the size check above makes possible: (a, b) REFERENCES
      // t (x, y) links a to x and b to y.
      refs.push_back({{"referencingColumn", columns[i]}, {"referencedColumn", referenced[i]}});
    }
    nlohmann::json fk = {{"referencedTable",
                          {{"projectId", target.project},
                           {"datasetId", target.dataset},
                           {"tableId", target.table}}},
                         {"columnReferences", refs}};
    // A key without a CONSTRAINT name has no "keyName" member at all.
    if (!key_name.empty()) fk["keyName"] = std::move(key_name);
    return fk;
  }

  // The column list of CREATE TABLE, into `definition`.
  void Elements(TableSpec& definition) {
    std::set<std::string> names;
    // A trailing comma is refused, since the loop then meets ")" where a name is expected.
    do {
      std::string key_name;
      if (TakeWord("CONSTRAINT")) key_name = Identifier();
      // Both words are tested before either is consumed, so a column that is itself called
      // primary, as in "primary INT64", still parses as a column.
      if (AtWord("PRIMARY") && AtWord("KEY", 1)) {
        k_ += 2;
        if (!definition.primary_key.empty()) throw InvalidQuery("Multiple PRIMARY KEY constraints");
        definition.primary_key = ColumnList();
        NotEnforced("PRIMARY KEY");
        continue;
      }
      if (AtWord("FOREIGN") && AtWord("KEY", 1)) {
        k_ += 2;
        auto const columns = ColumnList();
        definition.foreign_keys.push_back(ForeignKey(key_name, columns));
        continue;
      }
      // A CONSTRAINT name has to lead into a key; a column cannot follow it.
      if (!key_name.empty()) Unexpected();
      auto const column = ColumnDefinition(definition);
      if (!names.insert(absl::AsciiStrToLower(column)).second) {
        throw InvalidQuery("Duplicate column name " + column + " in CREATE TABLE");
      }
    } while (TakePunct(","));
  }

  // One column into `definition.fields`; its name.
  std::string ColumnDefinition(TableSpec& definition) {
    // Also used by ALTER TABLE ADD COLUMN with a scratch definition, so what it finds must go into
    // `definition` and nowhere else.
    nlohmann::json field;
    auto const name = Identifier();
    field["name"] = name;
    field["mode"] = "NULLABLE";
    Type(field);
    // Attributes may come in any order; the loop ends at the first token that starts none of them.
    for (;;) {
      if (TakeWords({"NOT", "NULL"})) {
        if (field["mode"] == "REPEATED") {
          throw InvalidQuery("NOT NULL cannot be applied to ARRAY column " + name);
        }
        field["mode"] = "REQUIRED";
      } else if (AtWord("PRIMARY") && AtWord("KEY", 1)) {
        k_ += 2;
        // The key may be declared once, beside a column or as a clause of its own; both places
        // test the same list.
        if (!definition.primary_key.empty()) throw InvalidQuery("Multiple PRIMARY KEY constraints");
        NotEnforced("PRIMARY KEY");
        definition.primary_key = {name};
      } else if (AtWord("REFERENCES")) {
        definition.foreign_keys.push_back(ForeignKey("", {name}));
      } else if (AtWord("OPTIONS")) {
        Options(&field, nullptr);
      } else {
        break;
      }
    }
    definition.fields.push_back(std::move(field));
    return name;
  }

  DdlRequest const& r_;
  std::vector<Tok> t_;
  // Index of the current token. Runner moves it directly too, so it is public; it must not step
  // past the kEnd token.
  std::size_t k_ = 0;
};

// The form used in messages: project p, dataset d and table t give "p:d.t".
std::string FullName(Name const& n) { return n.project + ":" + n.dataset + "." + n.table; }

// Carries out one statement. The order within the methods matters: parse, then check, then change
// the store, so that most refusals come before anything is written.
class Runner {
 public:
  Runner(FakeCatalog& catalog, DdlRequest const& r)
      : catalog_(catalog), store_(catalog), r_(r), p_(r) {}

  DdlOutcome Run() {
    // The first word picks the method, and the index has moved past it when that method starts.
    if (p_.TakeWord("CREATE")) return Create();
    if (p_.TakeWord("DROP")) return Drop();
    if (p_.TakeWord("ALTER")) return Alter();
    if (p_.TakeWord("TRUNCATE")) return Truncate();
    p_.Unexpected();
  }

 private:
  void NeedDataset(Name const& n) const {
    if (!catalog_.HasDataset(n.project, n.dataset)) throw DatasetNotFound(n.project, n.dataset);
  }

  DdlOutcome Outcome(std::string type, std::string operation, Name const& n) const {
    return {std::move(type), std::move(operation), n.project, n.dataset, n.table};
  }

  DdlOutcome Create() {
    bool const replace = p_.TakeWords({"OR", "REPLACE"});
    if (p_.AtWord("TEMP") || p_.AtWord("TEMPORARY")) {
      throw InvalidQuery("Temporary tables may only be created in scripts and sessions");
    }
    bool const view = p_.TakeWord("VIEW");
    if (!view) p_.ExpectWord("TABLE");
    bool const if_not_exists = p_.TakeWords({"IF", "NOT", "EXISTS"});
    if (replace && if_not_exists) {
      throw InvalidQuery("CREATE statements cannot have both OR REPLACE and IF NOT EXISTS");
    }
    auto const name = p_.TableName();
    NeedDataset(name);
    // Looked up before the columns are read, so an existing table is reported as a duplicate even
    // when the rest of the statement has an error.
    auto const existing = store_.Find(name.project, name.dataset, name.table);
    auto const kind = view ? "View " : "Table ";
    if (existing && !replace && !if_not_exists) {
      throw ServiceRefusal(409, "duplicate",
                           "Already Exists: " + std::string(kind) + FullName(name));
    }
    if (view) return CreateView(name, existing.has_value(), if_not_exists);
    TableSpec definition;
    definition.project_id = name.project;
    definition.dataset_id = name.dataset;
    definition.table_id = name.table;
    bool const has_columns = p_.TakePunct("(");
    if (has_columns) {
      p_.Elements(definition);
      p_.ExpectPunct(")");
      CheckKeys(definition);
    }
    // Partitioning and clustering change how the service stores the rows,
    // not what the table holds.
    while (p_.AtWord("PARTITION") || p_.AtWord("CLUSTER")) {
      // Skips the word that was just matched, then everything up to the next clause.
      ++p_.k_;
      p_.ExpectWord("BY");
      int depth = 0;
      while (!p_.AtEnd()) {
        // Words inside parentheses do not end the clause: in PARTITION BY CAST(x AS DATE) CLUSTER
        // BY y the AS is at depth 1 and passed over, and CLUSTER at depth 0 stops the inner loop
        // and starts the outer one again.
        if (depth == 0 && (p_.AtWord("OPTIONS") || p_.AtWord("AS") ||
                           p_.AtWord("CLUSTER"))) {
          break;
        }
        if (p_.AtPunct("(")) ++depth;
        if (p_.AtPunct(")")) --depth;
        ++p_.k_;
      }
    }
    if (p_.AtWord("OPTIONS")) p_.Options(nullptr, &definition.description);
    std::string query;
    if (p_.TakeWord("AS")) query = p_.Rest();
    else p_.ExpectEnd();
    if (!has_columns && query.empty()) {
      throw InvalidQuery("CREATE TABLE needs a column list or an AS query");
    }
    std::string const type = query.empty() ? "CREATE_TABLE" : "CREATE_TABLE_AS_SELECT";
    // The whole statement has been parsed by now, so a skipped CREATE still reports its syntax
    // errors, but its query is neither translated nor run.
    if (existing && if_not_exists) return Outcome(type, "SKIP", name);
    if (existing && existing->definition.type == "VIEW") {
      throw InvalidQuery(FullName(name) + " is a view; it cannot be replaced by a table");
    }
    std::string select;
    std::vector<std::string> referenced;
    if (!query.empty()) {
      // Also fills `referenced`, which QueryFields hands on to the catalog to work out the
      // result's types.
      select = r_.to_sqlite(query, r_.default_project, r_.default_dataset, &referenced);
      auto fields = QueryFields(select, query, referenced);
      if (has_columns) {
        // With declared columns the declaration stands as the schema; the query only has to give
        // the same number of columns.
        if (fields.size() != definition.fields.size()) {
          throw InvalidQuery("The query gives " + std::to_string(fields.size()) +
                             " columns but the table declares " +
                             std::to_string(definition.fields.size()));
        }
      } else {
        definition.fields = std::move(fields);
      }
    }
    // The query's rows are read before a table it replaces is dropped: it
    // may read that very table.
    constexpr char kRows[] = "temp._tw_query_rows";
    if (!select.empty()) {
      // Clears a table of this name that may still be there, or the CREATE below would fail.
      catalog_.Exec(std::string("DROP TABLE IF EXISTS ") + kRows);
      // The line break before the closing parenthesis ends a "--" comment, should the select
      // finish with one.
      catalog_.Exec(std::string("CREATE TABLE ") + kRows + " AS SELECT * FROM (" + select +
                    "\n)");
    }
    // Reached under OR REPLACE alone: without it, an existing table has already led to the
    // duplicate error or to SKIP.
    if (existing) store_.Drop(name.project, name.dataset, name.table);
    store_.CreateTable(definition);
    if (!select.empty()) {
      // SELECT * matches columns by position, not by name, so the query's first column fills the
      // first declared one whatever the two are called.
      catalog_.Exec("INSERT INTO " +
                    FakeCatalog::Quote(SchemaStore::SqliteName(name.project, name.dataset,
                                                               name.table)) +
                    " SELECT * FROM " + kRows);
      catalog_.Exec(std::string("DROP TABLE ") + kRows);
    }
    return Outcome(type, existing ? "REPLACE" : "CREATE", name);
  }

  // Runs once the column list is complete, because a key may precede its columns: (PRIMARY KEY
  // (id) NOT ENFORCED, id INT64) is accepted.
  void CheckKeys(TableSpec const& definition) const {
    auto has = [&](std::string const& c) {
      for (auto const& f : definition.fields) {
        if (f.value("name", std::string()) == c) return true;
      }
      return false;
    };
    for (auto const& c : definition.primary_key) {
      if (!has(c)) throw InvalidQuery("Column " + c + " of the PRIMARY KEY is not in the table");
    }
    for (auto const& fk : definition.foreign_keys) {
      for (auto const& ref : fk["columnReferences"]) {
        auto const c = ref["referencingColumn"].get<std::string>();
        if (!has(c)) throw InvalidQuery("Column " + c + " of the FOREIGN KEY is not in the table");
      }
    }
  }

  // The schema a query's result has: the catalog's columns it reads, the
  // types its text shows, else the class of its first row's values.
  nlohmann::json QueryFields(std::string const& select, std::string const& query,
                             std::vector<std::string> const& referenced) const {
    // Prepares the translated query and steps it once; the rows themselves are read later by
    // CREATE TABLE.
    SqliteStatement probe(catalog_.db(), select);
    std::vector<std::string> storage;
    if (sqlite3_step(probe.get()) == SQLITE_ROW) {
      for (int i = 0, n = sqlite3_column_count(probe.get()); i < n; ++i) {
        switch (sqlite3_column_type(probe.get(), i)) {
          case SQLITE_INTEGER: storage.push_back("INT64"); break;
          case SQLITE_FLOAT: storage.push_back("FLOAT64"); break;
          case SQLITE_BLOB: storage.push_back("BYTES"); break;
          case SQLITE_TEXT: storage.push_back("STRING"); break;
          // A NULL tells nothing about the type. The empty entry keeps the later columns at their
          // index; a query with no rows leaves the list empty altogether.
          default: storage.emplace_back();
        }
      }
    }
    auto fields = catalog_.ResultFields(probe.get(), query, storage, referenced);
    // SQLite column names ignore case, so a result with both id and ID cannot become a table. In
    // the same loop REQUIRED turns into NULLABLE, while REPEATED stays, being part of what the
    // column holds.
    std::set<std::string> names;
    for (auto& f : fields) {
      auto const n = f.value("name", std::string());
      if (!names.insert(absl::AsciiStrToLower(n)).second) {
        throw InvalidQuery("CREATE TABLE AS SELECT has duplicate column name " + n);
      }
      // A copied column keeps its type, not its mode or description.
      if (f.value("mode", std::string()) == "REQUIRED") f["mode"] = "NULLABLE";
      f.erase("description");
    }
    return fields;
  }

  // Takes over from Create after the name. Unlike a table, a view must have an AS query.
  DdlOutcome CreateView(Name const& name, bool exists, bool if_not_exists) {
    std::string description;
    if (p_.AtWord("OPTIONS")) p_.Options(nullptr, &description);
    p_.ExpectWord("AS");
    auto const query = p_.Rest();
    // Returned before the query is translated, so the text of a skipped view is not checked.
    if (exists && if_not_exists) return Outcome("CREATE_VIEW", "SKIP", name);
    std::vector<std::string> referenced;
    auto const select = r_.to_sqlite(query, name.project, name.dataset, &referenced);
    // The schema is worked out before the old view is dropped below, while the names the query
    // reads are still in place.
    auto const fields = QueryFields(select, query, referenced);
    if (exists) {
      // The caller passes just whether something exists, so its type is looked up here to keep OR
      // REPLACE from turning a table into a view.
      auto const found = store_.Find(name.project, name.dataset, name.table);
      if (found && found->definition.type != "VIEW") {
        throw InvalidQuery(FullName(name) + " is a table; it cannot be replaced by a view");
      }
      store_.Drop(name.project, name.dataset, name.table);
    }
    // Both texts are handed over: the query as the user wrote it and its SQLite translation.
    store_.CreateView(name.project, name.dataset, name.table, query, select, fields,
                      description);
    return Outcome("CREATE_VIEW", exists ? "REPLACE" : "CREATE", name);
  }

  // The table or view a DROP, ALTER or TRUNCATE names; nullopt under IF
  // EXISTS when it is missing.
  std::optional<StoredTable> Target(Name const& name, bool if_exists, bool view) {
    if (!catalog_.HasDataset(name.project, name.dataset)) {
      // IF EXISTS covers a missing dataset as well as a missing table.
      if (if_exists) return std::nullopt;
      throw DatasetNotFound(name.project, name.dataset);
    }
    auto found = store_.Find(name.project, name.dataset, name.table);
    if (!found) {
      if (if_exists) return std::nullopt;
      throw TableNotFound(name.project, name.dataset, name.table);
    }
    // IF EXISTS does not excuse the wrong kind: DROP TABLE on a view throws either way.
    if (view != (found->definition.type == "VIEW")) {
      throw InvalidQuery(FullName(name) + (view ? " is not a view" : " is a view; use DROP VIEW or ALTER VIEW"));
    }
    return found;
  }

  DdlOutcome Drop() {
    bool const view = p_.TakeWord("VIEW");
    if (!view) p_.ExpectWord("TABLE");
    bool const if_exists = p_.TakeWords({"IF", "EXISTS"});
    auto const name = p_.TableName();
    // The end is checked before the lookup, so a malformed DROP fails as a syntax error whether or
    // not the table exists.
    p_.ExpectEnd();
    std::string const type = view ? "DROP_VIEW" : "DROP_TABLE";
    auto const found = Target(name, if_exists, view);
    if (!found) return Outcome(type, "SKIP", name);
    store_.Drop(name.project, name.dataset, name.table);
    return Outcome(type, "DROP", name);
  }

  DdlOutcome Truncate() {
    p_.ExpectWord("TABLE");
    auto const name = p_.TableName();
    p_.ExpectEnd();
    // Called for its exceptions; without IF EXISTS it throws rather than return nullopt, so the
    // result can be dropped.
    Target(name, false, false);
    store_.Truncate(name.project, name.dataset, name.table);
    return Outcome("TRUNCATE_TABLE", "", name);
  }

  DdlOutcome Alter() {
    bool const view = p_.TakeWord("VIEW");
    if (!view) p_.ExpectWord("TABLE");
    bool const if_exists = p_.TakeWords({"IF", "EXISTS"});
    auto const name = p_.TableName();
    std::string const type = view ? "ALTER_VIEW" : "ALTER_TABLE";
    // May be empty under IF EXISTS. The clauses are parsed all the same, so each use of `found`
    // below has to allow for that or come after the SKIP return.
    auto found = Target(name, if_exists, view);
    if (p_.TakeWords({"SET", "OPTIONS"})) {
      // Steps back onto OPTIONS, which Options expects to read itself.
      --p_.k_;
      // Starts from the stored text, so a list without a description key writes the same
      // description back.
      std::string description = found ? found->definition.description : "";
      p_.Options(nullptr, &description);
      p_.ExpectEnd();
      if (found) store_.SetDescription(name.project, name.dataset, name.table, description);
      return Outcome(type, "ALTER", name);
    }
    // SET OPTIONS is the one change a view takes.
    if (view) p_.Unexpected();
    if (p_.TakeWords({"RENAME", "TO"})) {
      // A single identifier: the table keeps its project and dataset.
      auto const to = p_.Identifier();
      p_.ExpectEnd();
      if (!found) return Outcome(type, "SKIP", name);
      if (store_.Find(name.project, name.dataset, to)) {
        throw ServiceRefusal(409, "duplicate",
                             "Already Exists: Table " + name.project + ":" + name.dataset +
                                 "." + to);
      }
      store_.Rename(name.project, name.dataset, name.table, to);
      return Outcome(type, "ALTER", name);
    }
    // ADD COLUMN and DROP COLUMN clauses, checked all before any applies.
    struct Change {
      // `guarded` records IF NOT EXISTS on an ADD and IF EXISTS on a DROP. `field` is filled for
      // an ADD only.
      bool add;
      bool guarded;
      nlohmann::json field;
      std::string column;
    };
    std::vector<Change> changes;
    do {
      if (p_.TakeWords({"ADD", "COLUMN"})) {
        Change c{true, p_.TakeWords({"IF", "NOT", "EXISTS"}), {}, {}};
        // ColumnDefinition writes into a table definition, so a throwaway one catches the field,
        // and any inline key shows up in it and can be refused.
        TableSpec scratch;
        c.column = p_.ColumnDefinition(scratch);
        c.field = scratch.fields.at(0);
        if (!scratch.primary_key.empty() || !scratch.foreign_keys.empty()) {
          throw InvalidQuery("ALTER TABLE ADD COLUMN cannot declare keys");
        }
        if (c.field.value("mode", std::string()) == "REQUIRED") {
          throw InvalidQuery("Column " + c.column +
                             " cannot be added as NOT NULL: an added column is NULLABLE");
        }
        changes.push_back(std::move(c));
      } else if (p_.TakeWords({"DROP", "COLUMN"})) {
        Change c{false, p_.TakeWords({"IF", "EXISTS"}), {}, {}};
        c.column = p_.Identifier();
        changes.push_back(std::move(c));
      } else {
        p_.Unexpected();
      }
    } while (p_.TakePunct(","));
    p_.ExpectEnd();
    if (!found) return Outcome(type, "SKIP", name);
    // Captures `found` by reference, so it sees the schema as reread after each change.
    auto has = [&](std::string const& column) {
      for (auto const& f : found->definition.fields) {
        if (absl::AsciiStrToLower(f.value("name", std::string())) ==
            absl::AsciiStrToLower(column)) {
          return true;
        }
      }
      return false;
    };
    // Clauses apply in order, each against the schema its predecessors left; a refusal midway is
    // undone by the savepoint in RunDdl. A guarded clause with nothing to do falls through both
    // branches.
    for (auto const& c : changes) {
      bool const present = has(c.column);
      if (c.add && present && !c.guarded) {
        throw InvalidQuery("Column already exists: " + c.column);
      }
      if (!c.add && !present && !c.guarded) {
        throw InvalidQuery("Column not found: " + c.column);
      }
      if (c.add && !present) {
        store_.AddColumn(name.project, name.dataset, name.table, c.field);
      } else if (!c.add && present) {
        // Counts the columns at this point: on a table with just a, "ADD COLUMN b INT64, DROP
        // COLUMN a" passes with two columns, while the reverse order is refused.
        if (found->definition.fields.size() == 1) {
          throw InvalidQuery("Cannot drop the only column of table " + FullName(name));
        }
        store_.DropColumn(name.project, name.dataset, name.table, c.column);
      }
      // Read again so that the next clause's presence test and column count are current.
      found = store_.Find(name.project, name.dataset, name.table);
    }
    return Outcome(type, "ALTER", name);
  }

  FakeCatalog& catalog_;
  SchemaStore store_;
  DdlRequest const& r_;
  Parser p_;
};

}  // namespace

bool IsDdlStatement(std::string const& statement_type) {
  static std::set<std::string> const kDdl = {"CREATE_TABLE", "CREATE_VIEW", "DROP_TABLE",
                                             "DROP_VIEW",    "ALTER_TABLE", "ALTER_VIEW",
                                             "TRUNCATE"};
  return kDdl.count(statement_type) != 0;
}

bool CreatesTemporaryTable(std::string const& sql) {
  // A request with nothing but its text is enough here, as the words are tested without resolving
  // a name.
  DdlRequest request;
  request.sql = sql;
  Parser p(request);
  if (!p.TakeWord("CREATE")) return false;
  // The result is ignored because OR REPLACE is optional and nothing is consumed when it is
  // absent.
  p.TakeWords({"OR", "REPLACE"});
  return p.AtWord("TEMP") || p.AtWord("TEMPORARY");
}

// Gives the name for "DROP TABLE IF EXISTS tmp;" and an empty string for other statements and for
// qualified names.
std::string DroppedBareTableName(std::string const& sql) {
  DdlRequest request;
  request.sql = sql;
  Parser p(request);
  if (!p.TakeWords({"DROP", "TABLE"})) return {};
  p.TakeWords({"IF", "EXISTS"});
  // Tested first because Identifier throws on other tokens, and this function answers with an
  // empty string instead.
  if (p.Peek().kind != Tok::kWord && p.Peek().kind != Tok::kName) return {};
  auto name = p.Identifier();
  // d.t leaves a dot unread after d, so it is not at the end; a back-quoted `d.t` is one token and
  // needs the search for a dot.
  if (!p.AtEnd() || name.find('.') != std::string::npos) return {};
  return name;
}

DdlOutcome RunDdl(FakeCatalog& catalog, DdlRequest const& request) {
  // All of the statement or nothing: a CTAS whose rows are refused leaves
  // no table, a refused ALTER no half of its changes.
  catalog.Exec("SAVEPOINT tw_ddl");
  // The RELEASE is inside the try as well, so an exception from it takes the rollback path too.
  try {
    auto outcome = Runner(catalog, request).Run();
    catalog.Exec("RELEASE tw_ddl");
    return outcome;
  } catch (...) {
    // ROLLBACK TO undoes the changes but leaves the savepoint open, so it has to be released as
    // well. The calls go straight to SQLite with their results ignored, which lets the rethrow
    // below pass on the first error.
    sqlite3_exec(catalog.db(), "ROLLBACK TO tw_ddl; RELEASE tw_ddl", nullptr, nullptr,
                 nullptr);
    sqlite3_exec(catalog.db(), "DROP TABLE IF EXISTS temp._tw_query_rows", nullptr,
                 nullptr, nullptr);
    throw;
  }
}

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
