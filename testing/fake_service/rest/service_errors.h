// The service's forms of the refusals the fake answers for a statement:
// its HTTP status, reason and message, never SQLite's wording.
//
//   near "SELEC": syntax error  -> 400 invalidQuery
//                                  "Syntax error: Unexpected identifier "SELEC" at [1:1]"
//   no such table: p.d.t        -> 404 notFound
//                                  "Not found: Table p:d.t was not found in location US"
#ifndef KORVEL_TESTING_FAKE_SERVICE_REST_SERVICE_ERRORS_H
#define KORVEL_TESTING_FAKE_SERVICE_REST_SERVICE_ERRORS_H

#include <functional>
#include <stdexcept>
#include <string>

namespace korvel {
namespace cloud {
namespace fake_service {

class ServiceRefusal : public std::runtime_error {
 public:
  ServiceRefusal(int status, std::string reason, std::string const& message)
      : std::runtime_error(message), status_(status), reason_(std::move(reason)) {}
  int status() const { return status_; }
  std::string const& reason() const { return reason_; }

 private:
  int status_;
  std::string reason_;
};

ServiceRefusal InvalidQuery(std::string const& message);
ServiceRefusal TableNotFound(std::string const& project, std::string const& dataset,
                             std::string const& table);
ServiceRefusal DatasetNotFound(std::string const& project, std::string const& dataset);
// An unqualified table name in a request without a default dataset.
ServiceRefusal MissingDataset(std::string const& table);

// "[line:column]" of byte `offset` of `text`, both counted from 1.
std::string TextPosition(std::string const& text, std::size_t offset);

// What the request that SQLite refused with `sqlite_message` gets from the
// service: `service_sql` is the statement as the client wrote it, and
// `has_dataset` tells whether a project holds a dataset. Messages SQLite
// words for no form the fake knows become a syntax error at the statement's
// start.
struct RequestNames {
  std::string default_project;
  std::string default_dataset;
  std::function<bool(std::string const&, std::string const&)> has_dataset;
};
// Where SQLite saw the error: the text it read and the byte offset of the
// token it names there (negative when unknown); a token that stands several
// times in the statement is placed at the same one of its places.
struct SqlitePlace {
  std::string sqlite_sql;
  int offset = -1;
};
ServiceRefusal RefusalFromSqlite(std::string const& sqlite_message,
                                 std::string const& service_sql,
                                 RequestNames const& names,
                                 SqlitePlace const& place = {});

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_FAKE_SERVICE_REST_SERVICE_ERRORS_H
