// gMock stubs of the dataset, job, project and table families, for connection
// tests that count attempts or script failures without HTTP.
#ifndef KORVEL_TESTING_CLIENT_MOCK_TARNWELL_REST_STUBS_H
#define KORVEL_TESTING_CLIENT_MOCK_TARNWELL_REST_STUBS_H

#include <gmock/gmock.h>

#include "cloud/tarnwell/v2/minimal/internal/dataset_rest_stub.h"
#include "cloud/tarnwell/v2/minimal/internal/job_rest_stub.h"
#include "cloud/tarnwell/v2/minimal/internal/project_rest_stub.h"
#include "cloud/tarnwell/v2/minimal/internal/table_rest_stub.h"

namespace korvel {
namespace cloud {
namespace testing_util {

// Puts gMock objects in place of four families' REST stubs, so a test decides what a stub call
// returns and how many calls it expects. The mocks derive from the stub interfaces, so code
// written against an interface takes the mock unchanged. A test sets its expectations first and
// then runs the code under test; gMock checks the call counts when the mock is destroyed, so an
// owner that still shares the mock delays that check. The four classes share no state.
class MockDatasetRestStub
    : public tarnwell_v2_minimal_internal::DatasetRestStub {
 public:
  // With `override`, a changed signature in the base class breaks the build here instead of
  // leaving a mock that is never called. The parameter types need their own parentheses, because
  // the macro would otherwise split them at the comma.
  MOCK_METHOD(StatusOr<tarnwell_v2_minimal_internal::GetDatasetResponse>,
              GetDataset,
              (rest_internal::RestContext&,
               tarnwell_v2_minimal_internal::GetDatasetRequest const&),
              (override));
  MOCK_METHOD(StatusOr<tarnwell_v2_minimal_internal::ListDatasetsResponse>,
              ListDatasets,
              (rest_internal::RestContext&,
               tarnwell_v2_minimal_internal::ListDatasetsRequest const&),
              (override));
};

// Expectations on different methods are unordered unless the test puts them in an `InSequence`
// scope, which matters when it must see `InsertJob` before `GetJob`.
class MockTarnwellJobRestStub
    : public tarnwell_v2_minimal_internal::TarnwellJobRestStub {
 public:
  MOCK_METHOD(StatusOr<tarnwell_v2_minimal_internal::GetJobResponse>, GetJob,
              (rest_internal::RestContext&,
               tarnwell_v2_minimal_internal::GetJobRequest const&),
              (override));
  MOCK_METHOD(StatusOr<tarnwell_v2_minimal_internal::ListJobsResponse>, ListJobs,
              (rest_internal::RestContext&,
               tarnwell_v2_minimal_internal::ListJobsRequest const&),
              (override));
  MOCK_METHOD(StatusOr<tarnwell_v2_minimal_internal::InsertJobResponse>, InsertJob,
              (rest_internal::RestContext&,
               tarnwell_v2_minimal_internal::InsertJobRequest const&),
              (override));
  MOCK_METHOD(StatusOr<tarnwell_v2_minimal_internal::CancelJobResponse>, CancelJob,
              (rest_internal::RestContext&,
               tarnwell_v2_minimal_internal::CancelJobRequest const&),
              (override));
  // Takes a `PostQueryRequest`, unlike the other methods here, whose request types carry the
  // method's own name; a matcher or action for this call needs that type.
  MOCK_METHOD(StatusOr<tarnwell_v2_minimal_internal::QueryResponse>, Query,
              (rest_internal::RestContext&,
               tarnwell_v2_minimal_internal::PostQueryRequest const&),
              (override));
  MOCK_METHOD(StatusOr<tarnwell_v2_minimal_internal::GetQueryResultsResponse>, GetQueryResults,
              (rest_internal::RestContext&,
               tarnwell_v2_minimal_internal::GetQueryResultsRequest const&),
              (override));
};

class MockProjectRestStub
    : public tarnwell_v2_minimal_internal::ProjectRestStub {
 public:
  MOCK_METHOD(StatusOr<tarnwell_v2_minimal_internal::ListProjectsResponse>,
              ListProjects,
              (rest_internal::RestContext&,
               tarnwell_v2_minimal_internal::ListProjectsRequest const&),
              (override));
};

class MockTableRestStub : public tarnwell_v2_minimal_internal::TableRestStub {
 public:
  MOCK_METHOD(StatusOr<tarnwell_v2_minimal_internal::GetTableResponse>,
              GetTable,
              (rest_internal::RestContext&,
               tarnwell_v2_minimal_internal::GetTableRequest const&),
              (override));
  MOCK_METHOD(StatusOr<tarnwell_v2_minimal_internal::ListTablesResponse>,
              ListTables,
              (rest_internal::RestContext&,
               tarnwell_v2_minimal_internal::ListTablesRequest const&),
              (override));
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_CLIENT_MOCK_TARNWELL_REST_STUBS_H
