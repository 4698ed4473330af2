#include "cloud/options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cloud/credentials.h"
#include "cloud/log.h"
#include "cloud/rest_options.h"

namespace korvel {
namespace cloud {
namespace {

using ::testing::AllOf;
using ::testing::Field;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

struct StringOption {
  using Type = std::string;
};
struct OtherStringOption {
  using Type = std::string;
};
struct IntOption {
  using Type = int;
};
struct BoolOption {
  using Type = bool;
};
struct SetOption {
  using Type = std::set<std::string>;
};
struct Policy {
  int id = 0;
};
struct PolicyOption {
  using Type = std::shared_ptr<Policy>;
};

TEST(OptionsTest, AbsentOptionsReadAsSharedDefaults) {
  Options const opts;
  EXPECT_FALSE(opts.has<StringOption>());
  EXPECT_THAT(opts.get<StringOption>(), IsEmpty());
  EXPECT_EQ(opts.get<IntOption>(), 0);
  EXPECT_FALSE(opts.get<BoolOption>());
  EXPECT_THAT(opts.get<SetOption>(), IsEmpty());
  EXPECT_EQ(opts.get<PolicyOption>(), nullptr);
  // One default per value type, shared by tags of that type.
  EXPECT_EQ(&opts.get<StringOption>(), &opts.get<OtherStringOption>());
  EXPECT_FALSE(opts.has<StringOption>());
  EXPECT_TRUE(opts.empty());
}

TEST(OptionsTest, AbsentClassValuesReadAsTheirDefaults) {
  Options const opts;
  EXPECT_EQ(opts.get<ServerTimeoutOption>(), std::chrono::milliseconds(0));
  // A class value default-constructs, so its own defaults apply.
  EXPECT_EQ(opts.get<RestTracingOptionsOption>(), TracingOptions());
  EXPECT_EQ(opts.get<RestTracingOptionsOption>()
                .truncate_string_field_longer_than(),
            128);
  EXPECT_EQ(opts.get<experimental::ClientSslCertificateOption>()
                .ssl_certificate_type,
            experimental::SslCertificateType::kPem);
  EXPECT_FALSE(opts.get<experimental::SslCtxCallbackOption>());
}

TEST(OptionsTest, SetReplacesAndUnsetRemoves) {
  Options opts;
  opts.set<StringOption>("first").set<StringOption>("second");
  EXPECT_EQ(opts.get<StringOption>(), "second");
  opts.unset<StringOption>();
  EXPECT_FALSE(opts.has<StringOption>());
  opts.unset<StringOption>();  // absent: no effect
  EXPECT_FALSE(opts.has<StringOption>());
}

TEST(OptionsTest, LookupInsertsOnlyWhenAbsent) {
  Options opts;
  opts.lookup<IntOption>(5) += 1;
  EXPECT_EQ(opts.get<IntOption>(), 6);
  opts.lookup<IntOption>(100) += 1;
  EXPECT_EQ(opts.get<IntOption>(), 7);
  opts.lookup<SetOption>().insert("a");
  EXPECT_EQ(opts.get<SetOption>(), std::set<std::string>{"a"});
}

TEST(OptionsTest, CopyClonesValuesButSharesPolicies) {
  auto policy = std::make_shared<Policy>();
  Options original;
  original.set<StringOption>("a").set<PolicyOption>(policy);
  Options copy = original;
  copy.set<StringOption>("b");
  EXPECT_EQ(original.get<StringOption>(), "a");
  EXPECT_EQ(copy.get<PolicyOption>(), original.get<PolicyOption>());

  Options moved = std::move(original);
  EXPECT_TRUE(original.empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(moved.get<StringOption>(), "a");
}

TEST(MergeOptionsTest, PreferredWins) {
  struct Case {
    std::string name;
    Options preferred;
    Options alternatives;
    std::string expected_string;
    int expected_int;
    bool expect_int;
  };
  Case cases[] = {
      {"only alternatives hold it", Options{}.set<StringOption>("p"),
       Options{}.set<IntOption>(3), "p", 3, true},
      {"both hold it", Options{}.set<StringOption>("p"),
       Options{}.set<StringOption>("a").set<IntOption>(3), "p", 3, true},
      {"empty preferred", Options{},
       Options{}.set<StringOption>("a").set<IntOption>(4), "a", 4, true},
      {"empty alternatives", Options{}.set<StringOption>("p"), Options{}, "p",
       0, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto merged = internal::MergeOptions(std::move(c.preferred),
                                         std::move(c.alternatives));
    EXPECT_EQ(merged.get<StringOption>(), c.expected_string);
    EXPECT_EQ(merged.has<IntOption>(), c.expect_int);
    EXPECT_EQ(merged.get<IntOption>(), c.expected_int);
  }
}

TEST(OptionsSpanTest, NestedSpansRestoreInStackOrder) {
  EXPECT_TRUE(internal::CurrentOptions().empty());
  {
    internal::OptionsSpan outer(Options{}.set<StringOption>("outer"));
    EXPECT_EQ(internal::CurrentOptions().get<StringOption>(), "outer");
    {
      internal::OptionsSpan inner(Options{}.set<StringOption>("inner"));
      EXPECT_EQ(internal::CurrentOptions().get<StringOption>(), "inner");
    }
    EXPECT_EQ(internal::CurrentOptions().get<StringOption>(), "outer");
  }
  EXPECT_TRUE(internal::CurrentOptions().empty());
}

TEST(OptionsSpanTest, SavedOptionsOutliveSpanAndReinstall) {
  std::shared_ptr<Options const> saved;
  {
    internal::OptionsSpan span(Options{}.set<IntOption>(9));
    saved = internal::SaveCurrentOptions();
    EXPECT_EQ(saved.get(), &internal::CurrentOptions());
  }
  EXPECT_EQ(saved->get<IntOption>(), 9);
  internal::OptionsSpan again(saved);
  EXPECT_EQ(internal::CurrentOptions().get<IntOption>(), 9);
  internal::OptionsSpan null_span(std::shared_ptr<Options const>{});
  EXPECT_TRUE(internal::CurrentOptions().empty());
}

TEST(OptionsSpanTest, CurrentOptionsArePerThread) {
  internal::OptionsSpan span(Options{}.set<IntOption>(1));
  int seen = -1;
  std::thread([&seen] { seen = internal::CurrentOptions().get<IntOption>(); })
      .join();
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(internal::CurrentOptions().get<IntOption>(), 1);
}

class CapturingBackend : public LogBackend {
 public:
  void Process(LogRecord const& r) override { records.push_back(r); }
  void ProcessWithOwnership(LogRecord r) override {
    records.push_back(std::move(r));
  }
  void Flush() override {}
  std::vector<LogRecord> records;
};

TEST(CheckExpectedOptionsTest, WarnsOncePerUnexpectedOption) {
  auto backend = std::make_shared<CapturingBackend>();
  auto const id = LogSink::Instance().AddBackend(backend);
  auto opts = Options{}
                  .set<StringOption>("a")
                  .set<IntOption>(1)
                  .set<BoolOption>(true);
  internal::CheckExpectedOptions(OptionList<StringOption>{}, opts,
                                 "MakeTestConnection");
  auto const after_unexpected = backend->records;
  backend->records.clear();
  internal::CheckExpectedOptions(OptionList<StringOption, IntOption>{},
                                 OptionList<BoolOption>{}, opts, "Other");
  LogSink::Instance().RemoveBackend(id);

  auto warning = [](std::string const& type_name) {
    return AllOf(
        Field(&LogRecord::severity, Severity::kWarning),
        Field(&LogRecord::function, "CheckExpectedOptionsImpl"),
        Field(&LogRecord::message,
              "MakeTestConnection: Unexpected option (mangled name): " +
                  type_name));
  };
  EXPECT_THAT(after_unexpected,
              UnorderedElementsAre(warning(typeid(IntOption).name()),
                                   warning(typeid(BoolOption).name())));
  EXPECT_THAT(backend->records, IsEmpty());
  // Unexpected options stay in place.
  EXPECT_TRUE(opts.has<IntOption>());
  EXPECT_TRUE(opts.has<BoolOption>());
}

}  // namespace
}  // namespace cloud
}  // namespace korvel
