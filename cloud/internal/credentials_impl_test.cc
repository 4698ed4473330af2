#include "cloud/internal/credentials_impl.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

struct TestOption {
  using Type = std::string;
};

class RecordingVisitor : public CredentialsVisitor {
 public:
  void visit(KorvelDefaultCredentialsConfig const& cfg) override {
    name = "default";
    value = cfg.options().get<TestOption>();
  }
  void visit(InsecureCredentialsConfig const& cfg) override {
    name = "insecure";
    value = cfg.options().get<TestOption>();
  }
  std::string name;
  std::string value;
};

TEST(CredentialsTest, FactoriesDispatchToTheirKindWithOptions) {
  struct Case {
    std::shared_ptr<Credentials> credentials;
    std::string name;
    std::string value;
  } const cases[] = {
      {MakeKorvelDefaultCredentials(Options{}.set<TestOption>("d")), "default",
       "d"},
      {MakeInsecureCredentials(Options{}.set<TestOption>("i")), "insecure",
       "i"},
      {MakeInsecureCredentials(), "insecure", ""},
  };
  for (auto const& c : cases) {
    ASSERT_NE(c.credentials, nullptr);
    RecordingVisitor v;
    Dispatch(*c.credentials, v);
    EXPECT_EQ(v.name, c.name);
    EXPECT_EQ(v.value, c.value);
  }
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
