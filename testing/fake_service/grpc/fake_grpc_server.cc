/*
 * Answers any gRPC method from scripted replies and keeps a record of what clients sent. Start
 * opens a plain and a TLS port with one generic service behind both; for a new call the service
 * creates a CallReactor, which reads one request message, takes its reply from State::Choose,
 * stores the call with State::Record, then writes the responses and finishes. Test threads and
 * reactors meet in State, whose mutex guards the queues, handlers and records. A reactor has a
 * second mutex for its own phase and cancel flag, since OnCancel can arrive while another callback
 * runs.
 */
#include "testing/fake_service/grpc/fake_grpc_server.h"

#include "testing/pki/test_pki.h"

#include <grpcpp/alarm.h>
#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/security/server_credentials.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace korvel {
namespace cloud {
namespace testing_util {

namespace {

// A string_ref is not null-terminated and points into memory of the running call, so text kept in
// a record has to be copied by length.
std::string ToString(grpc::string_ref s) { return std::string(s.data(), s.size()); }

// The certificate of the TLS port: the default test CA's, for the local
// names and the gRPC services' default hosts.
TestIdentity const& DefaultServerIdentity() {
  // Issued on first use and then shared by every server in the process that has no certificate of
  // its own.
  static TestIdentity const kIdentity =
      TestPki::Default().Issue("grpc-server", "localhost", FakeGrpcServerNames(),
                               {"127.0.0.1"}, /*client=*/false);
  return kIdentity;
}

}  // namespace

// These names also go into the default certificate, so a client that overrides its authority with
// a host not listed here fails the TLS host check.
std::vector<std::string> FakeGrpcServerNames() {
  return {"localhost", "tarnwellstorage.korvel.cloud",
          "cloudresourcemanager.korvel.cloud", "serviceusage.korvel.cloud",
          "iamcredentials.korvel.cloud"};
}

std::string FakeGrpcCall::Header(std::string const& key) const {
  // The lookup is case-sensitive and gRPC delivers metadata keys in lower case, so ask for
  // "x-test", not "X-Test". An absent key and an empty value both give ""; HasHeader tells them
  // apart.
  auto it = metadata.find(key);
  return it == metadata.end() ? std::string() : it->second;
}

bool FakeGrpcCall::HasHeader(std::string const& key) const {
  return metadata.count(key) != 0;
}

// A default grpc::Status is OK, so the reply ends as a success unless the caller changes its
// status.
FakeGrpcReply FakeGrpcReply::Response(google::protobuf::Message const& m) {
  FakeGrpcReply r;
  r.responses.push_back(m.SerializeAsString());
  return r;
}

FakeGrpcReply FakeGrpcReply::Responses(
    std::vector<google::protobuf::Message const*> const& ms) {
  FakeGrpcReply r;
  for (auto const* m : ms) r.responses.push_back(m->SerializeAsString());
  return r;
}

FakeGrpcReply FakeGrpcReply::Error(grpc::StatusCode code, std::string message) {
  FakeGrpcReply r;
  r.status = grpc::Status(code, std::move(message));
  return r;
}

// The third argument of grpc::Status travels as the call's binary error details, from which a
// client can parse the same message again. The code is converted by number: details with code 5
// end the call as NOT_FOUND.
FakeGrpcReply FakeGrpcReply::ErrorWithDetails(korvel::rpc::Status const& details) {
  FakeGrpcReply r;
  // A code of 0 cannot be sent as a failure; the details still travel and
  // decide the outcome on the client.
  auto code = details.code() == 0 ? grpc::StatusCode::UNKNOWN
                                  : static_cast<grpc::StatusCode>(details.code());
  r.status = grpc::Status(code, details.message(), details.SerializeAsString());
  return r;
}

FakeGrpcReply FakeGrpcReply::ErrorWithRawDetails(grpc::StatusCode code,
                                                 std::string message,
                                                 std::string raw_details) {
  FakeGrpcReply r;
  r.status = grpc::Status(code, std::move(message), std::move(raw_details));
  return r;
}

FakeGrpcReply FakeGrpcReply::Hang() {
  FakeGrpcReply r;
  r.hang = true;
  return r;
}

// Callable on temporaries, as in Response(m).ThenHang(). The reply's own status is then not sent,
// because the call ends through the client's cancellation.
FakeGrpcReply FakeGrpcReply::ThenHang() && {
  hang = true;
  return std::move(*this);
}

// The delay comes before the first response, not between responses. It has no effect on a plain
// Hang(), which the reactor recognises before it looks at the delay.
FakeGrpcReply FakeGrpcReply::After(std::chrono::milliseconds d) && {
  delay = d;
  return std::move(*this);
}

// Owned jointly by the server, the service and the running reactors. Lock order: a reactor may
// take `mu` while holding its own `mu_`, so code holding `mu` must not call into a reactor.
struct FakeGrpcServer::State {
  mutable std::mutex mu;
  mutable std::condition_variable cv;
  std::map<std::string, std::deque<FakeGrpcReply>> queued;
  std::map<std::string, FakeGrpcHandler> handlers;
  std::vector<FakeGrpcCall> calls;

  // Records a call; its index in `calls`.
  std::size_t Record(FakeGrpcCall call) {
    std::lock_guard<std::mutex> lk(mu);
    calls.push_back(std::move(call));
    cv.notify_all();
    return calls.size() - 1;
  }

  // The index is meaningful only within its generation. Say a call is recorded at index 0 in
  // generation 0, ClearCalls raises the generation to 1 and a new call takes index 0: a late
  // cancel of the first call carries generation 0 and leaves the new record alone.
  void MarkCancelled(std::size_t index, std::uint64_t generation) {
    std::lock_guard<std::mutex> lk(mu);
    if (generation == this->generation && index < calls.size()) {
      calls[index].cancelled = true;
    }
    cv.notify_all();
  }

  // A queued reply is used once and wins over the handler; the handler serves again as soon as the
  // queue is empty.
  FakeGrpcReply Choose(FakeGrpcCall const& call) {
    FakeGrpcHandler handler;
    {
      std::lock_guard<std::mutex> lk(mu);
      auto q = queued.find(call.method);
      if (q != queued.end() && !q->second.empty()) {
        auto reply = std::move(q->second.front());
        q->second.pop_front();
        return reply;
      }
      auto h = handlers.find(call.method);
      if (h != handlers.end()) handler = h->second;
    }
    // The lock is released by now and the handler is a copy. It can therefore call Queue,
    // SetHandler or Calls without deadlocking on `mu`, handlers of several calls can run at once,
    // and replacing a handler does not disturb one that is running.
    if (!handler) {
      return FakeGrpcReply::Error(grpc::StatusCode::UNIMPLEMENTED,
                                  "no reply for " + call.method);
    }
    return handler(call);
  }

  // Bumped by ClearCalls so that late cancellations of forgotten calls do
  // not mark newer records.
  std::uint64_t generation = 0;
};

namespace {

using State = FakeGrpcServer::State;

// One call: read the request, record it, then answer as its reply says.
class CallReactor final : public grpc::ServerGenericBidiReactor {
 public:
  CallReactor(std::shared_ptr<State> state,
              grpc::GenericCallbackServerContext* context)
      : state_(std::move(state)), context_(context) {
    // The read may start before CreateReactor has returned this object; gRPC holds the operation
    // back until the reactor is bound to its call.
    StartRead(&request_);
  }

  // `ok` is false when the call ended or was half-closed without a message. Such a call is still
  // recorded, with an empty request, and still takes a queued reply, but it finishes with
  // INTERNAL.
  void OnReadDone(bool ok) override {
    FakeGrpcCall call;
    call.method = context_->method();
    for (auto const& kv : context_->client_metadata()) {
      call.metadata.emplace(ToString(kv.first), ToString(kv.second));
    }
    call.authority = ToString(context_->ExperimentalGetAuthority());
    call.peer = context_->peer();
    auto auth = context_->auth_context();
    if (auth) {
      for (auto const& v : auth->FindPropertyValues("transport_security_type")) {
        if (ToString(v) == "ssl") call.tls = true;
      }
    }
    if (ok) {
      // A message can arrive split over several slices, which are joined here into one contiguous
      // string.
      std::vector<grpc::Slice> slices;
      if (request_.Dump(&slices).ok()) {
        for (auto const& s : slices) {
          call.request.append(reinterpret_cast<char const*>(s.begin()), s.size());
        }
      }
    }
    {
      std::lock_guard<std::mutex> lk(state_->mu);
      generation_ = state_->generation;
    }
    // Choose comes first because Record takes the call over by move. As a result a handler does
    // not yet find its own call in Calls(), and once WaitForCalls has counted a call, its reply
    // has already been chosen.
    reply_ = state_->Choose(call);
    auto index = state_->Record(std::move(call));
    {
      // A cancel may come before the call has an index. OnCancel then only sets `cancelled_`, and
      // the mark is made here; if it comes later, OnCancel sees `recorded_` and makes the mark
      // itself.
      std::lock_guard<std::mutex> lk(mu_);
      index_ = index;
      recorded_ = true;
      if (cancelled_) state_->MarkCancelled(index_, generation_);
    }
    if (!ok) {
      Finish(grpc::Status(grpc::StatusCode::INTERNAL, "no request message"));
      return;
    }
    // Metadata must be added before the first write or Finish, as initial metadata goes out with
    // whichever comes first. A call that hangs without responses therefore shows its client no
    // headers until it ends.
    for (auto const& kv : reply_.initial_metadata) {
      context_->AddInitialMetadata(kv.first, kv.second);
    }
    for (auto const& kv : reply_.trailing_metadata) {
      context_->AddTrailingMetadata(kv.first, kv.second);
    }
    // The phase is set and `cancelled_` checked under one lock. An earlier cancel is seen here and
    // a later one finds the new phase in OnCancel, so a waiting call is finished exactly once.
    std::unique_lock<std::mutex> lk(mu_);
    if (reply_.hang && reply_.responses.empty() && !reply_.more) {
      phase_ = Phase::kHanging;
      if (cancelled_) Stop(std::move(lk));
      return;
    }
    if (reply_.delay.count() > 0) {
      phase_ = Phase::kDelaying;
      // The alarm's callback finishes the call: at the deadline with the
      // reply, or, when OnCancel cancels the alarm, with CANCELLED.
      alarm_.Set(std::chrono::system_clock::now() + reply_.delay,
                 [this](bool fired) { OnAlarm(fired); });
      if (cancelled_) alarm_.Cancel();
      return;
    }
    phase_ = Phase::kWriting;
    // WriteNext locks `mu_` itself, and the mutex is not recursive.
    lk.unlock();
    WriteNext();
  }

  void OnWriteDone(bool ok) override {
    if (!ok) {
      Finish(grpc::Status(grpc::StatusCode::CANCELLED, "write failed"));
      return;
    }
    WriteNext();
  }

  // While reading or writing, setting the flag is enough: the callback in progress carries on and
  // finishes the call. Only a hanging or delayed call has nothing else under way to end it, so it
  // is ended from here.
  void OnCancel() override {
    std::unique_lock<std::mutex> lk(mu_);
    cancelled_ = true;
    if (recorded_) state_->MarkCancelled(index_, generation_);
    if (phase_ == Phase::kHanging) {
      Stop(std::move(lk));
    } else if (phase_ == Phase::kDelaying) {
      alarm_.Cancel();
    }
  }

  // The last callback of a call; it frees the reactor that CreateReactor allocated with new.
  void OnDone() override { delete this; }

 private:
  enum class Phase { kReading, kHanging, kDelaying, kWriting, kFinished };

  // Takes the lock over so that it can release it before Finish. Finish can lead to OnDone, which
  // deletes this reactor together with `mu_`, so no member may be touched after it.
  void Stop(std::unique_lock<std::mutex> lk) {
    phase_ = Phase::kFinished;
    lk.unlock();
    Finish(grpc::Status(grpc::StatusCode::CANCELLED, "cancelled by client"));
  }

  void OnAlarm(bool fired) {
    std::unique_lock<std::mutex> lk(mu_);
    // The alarm can fire just as the client cancels, so `fired` alone does not show that the reply
    // is still wanted.
    if (!fired || cancelled_) {
      Stop(std::move(lk));
      return;
    }
    phase_ = Phase::kWriting;
    lk.unlock();
    WriteNext();
  }

  // Does one step per call and is entered again from OnWriteDone, as gRPC allows one write at a
  // time. With two `responses` and a `more` that yields one message, it writes three times, and
  // the fourth entry finishes or hangs.
  void WriteNext() {
    if (next_ < reply_.responses.size()) {
      auto const& bytes = reply_.responses[next_++];
      grpc::Slice slice(bytes.data(), bytes.size());
      // The buffer is a member because it must stay alive until OnWriteDone.
      response_ = grpc::ByteBuffer(&slice, 1);
      StartWrite(&response_);
      return;
    }
    if (reply_.more) {
      std::string bytes;
      // `more` runs without the lock, so a slow producer does not hold up OnCancel, and it is not
      // called again once a cancel has been seen. It gets `reply_.status` to modify, which is the
      // status sent at the end.
      bool const another = [&] {
        std::lock_guard<std::mutex> lk(mu_);
        return !cancelled_;
      }() && reply_.more(bytes, reply_.status);
      if (another) {
        // The slice takes the bytes over instead of copying them: long
        // streams pass through here block after block.
        auto* owned = new std::string(std::move(bytes));
        // The pointer is taken from the heap string after the move, since a short string's bytes
        // lie inside the string object and change address with it. gRPC runs the deleter when the
        // last reference to the slice is gone.
        grpc::Slice slice(
            owned->data(), owned->size(),
            [](void* p) { delete static_cast<std::string*>(p); }, owned);
        response_ = grpc::ByteBuffer(&slice, 1);
        StartWrite(&response_);
        return;
      }
      // Frees whatever the function captured, even if the call now goes on to hang.
      reply_.more = nullptr;
    }
    std::unique_lock<std::mutex> lk(mu_);
    if (reply_.hang) {
      // Responses written; now wait for the client to cancel.
      phase_ = Phase::kHanging;
      if (cancelled_) Stop(std::move(lk));
      return;
    }
    phase_ = Phase::kFinished;
    lk.unlock();
    Finish(reply_.status);
  }

  std::shared_ptr<State> state_;
  grpc::GenericCallbackServerContext* context_;
  grpc::ByteBuffer request_;
  grpc::ByteBuffer response_;
  FakeGrpcReply reply_;
  std::size_t index_ = 0;
  std::uint64_t generation_ = 0;
  std::size_t next_ = 0;
  grpc::Alarm alarm_;
  std::mutex mu_;
  Phase phase_ = Phase::kReading;
  bool cancelled_ = false;
  bool recorded_ = false;
};

class GenericService final : public grpc::CallbackGenericService {
 public:
  explicit GenericService(std::shared_ptr<State> state)
      : state_(std::move(state)) {}

  grpc::ServerGenericBidiReactor* CreateReactor(
      grpc::GenericCallbackServerContext* context) override {
    return new CallReactor(state_, context);
  }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace

std::unique_ptr<FakeGrpcServer> FakeGrpcServer::Start() { return Start(Config{}); }

std::unique_ptr<FakeGrpcServer> FakeGrpcServer::Start(Config config) {
  std::unique_ptr<FakeGrpcServer> server(new FakeGrpcServer);
  server->state_ = std::make_shared<State>();
  // If either text is missing, both are replaced, because a key and a certificate only work as a
  // pair. With a caller's own pair, `ca_pem_` and `ca_path_` stay empty.
  if (config.key_pem.empty() || config.certificate_pem.empty()) {
    auto const& identity = DefaultServerIdentity();
    config.key_pem = identity.key_pem;
    config.certificate_pem = identity.certificate_pem;
    server->ca_pem_ = TestPki::Default().ca().certificate_pem;
    server->ca_path_ = TestPki::Default().ca().certificate_path;
  }
  grpc::SslServerCredentialsOptions ssl;
  ssl.pem_key_cert_pairs.push_back({config.key_pem, config.certificate_pem});

  grpc::ServerBuilder builder;
  builder.AddListeningPort(config.plain_address,
                           grpc::InsecureServerCredentials(),
                           &server->plain_port_);
  builder.AddListeningPort(config.tls_address, grpc::SslServerCredentials(ssl),
                           &server->tls_port_);
  // Clients send keepalive pings without data; accept them.
  builder.AddChannelArgument(GRPC_ARG_HTTP2_MAX_PING_STRIKES, 0);
  builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
  builder.AddChannelArgument(
      GRPC_ARG_HTTP2_MIN_RECV_PING_INTERVAL_WITHOUT_DATA_MS, 0);
  // The builder keeps only a raw pointer to the service, so `services_` has to outlive `server_`.
  server->services_.push_back(std::make_unique<GenericService>(server->state_));
  builder.RegisterCallbackGenericService(server->services_.back().get());
  server->server_ = builder.BuildAndStart();
  // BuildAndStart fills in the bound port numbers through the pointers given above; a port still
  // at 0 could not be bound. Returning here destroys the half-built server, and its destructor
  // stops whatever was started.
  if (!server->server_ || server->plain_port_ == 0 || server->tls_port_ == 0) {
    return nullptr;
  }
  server->plain_address_ = "127.0.0.1:" + std::to_string(server->plain_port_);
  server->tls_address_ = "127.0.0.1:" + std::to_string(server->tls_port_);
  return server;
}

FakeGrpcServer::~FakeGrpcServer() { Shutdown(); }

std::shared_ptr<grpc::Channel> FakeGrpcServer::MakePlainChannel() const {
  grpc::ChannelArguments args;
  args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
  return grpc::CreateCustomChannel(plain_address_,
                                   grpc::InsecureChannelCredentials(), args);
}

std::shared_ptr<grpc::Channel> FakeGrpcServer::MakeTlsChannel() const {
  grpc::ChannelArguments args;
  args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
  grpc::SslCredentialsOptions ssl;
  // When the caller supplied the certificate this is empty, and gRPC then falls back to its
  // default root certificates.
  ssl.pem_root_certs = ca_pem_;
  return grpc::CreateCustomChannel(tls_address_, grpc::SslCredentials(ssl),
                                   args);
}

// `method` must equal the full path of the call, such as "/package.Service/Method". Under any
// other spelling the reply stays in the queue and the call goes on to the handler or
// UNIMPLEMENTED.
void FakeGrpcServer::Queue(std::string const& method, FakeGrpcReply reply) {
  std::lock_guard<std::mutex> lk(state_->mu);
  state_->queued[method].push_back(std::move(reply));
}

void FakeGrpcServer::SetHandler(std::string const& method,
                                FakeGrpcHandler handler) {
  std::lock_guard<std::mutex> lk(state_->mu);
  state_->handlers[method] = std::move(handler);
}

// Returns a copy, so a cancellation that arrives later does not show in it.
std::vector<FakeGrpcCall> FakeGrpcServer::Calls() const {
  std::lock_guard<std::mutex> lk(state_->mu);
  return state_->calls;
}

std::vector<FakeGrpcCall> FakeGrpcServer::Calls(std::string const& method) const {
  std::vector<FakeGrpcCall> result;
  std::lock_guard<std::mutex> lk(state_->mu);
  for (auto const& c : state_->calls) {
    if (c.method == method) result.push_back(c);
  }
  return result;
}

// Queued replies and handlers stay in place; only the records go, and the WaitFor functions count
// from zero again.
void FakeGrpcServer::ClearCalls() {
  std::lock_guard<std::mutex> lk(state_->mu);
  state_->calls.clear();
  ++state_->generation;
}

bool FakeGrpcServer::WaitForCalls(std::string const& method,
                                  std::size_t count) const {
  std::unique_lock<std::mutex> lk(state_->mu);
  // Recounts on each notification from Record or MarkCancelled. More calls than `count` also
  // satisfy it, and a count of 0 returns at once.
  return state_->cv.wait_for(lk, std::chrono::minutes(1), [&] {
    std::size_t n = 0;
    for (auto const& c : state_->calls) n += c.method == method ? 1 : 0;
    return n >= count;
  });
}

bool FakeGrpcServer::WaitForCancelled(std::string const& method,
                                      std::size_t count) const {
  std::unique_lock<std::mutex> lk(state_->mu);
  return state_->cv.wait_for(lk, std::chrono::minutes(1), [&] {
    std::size_t n = 0;
    for (auto const& c : state_->calls) {
      n += (c.method == method && c.cancelled) ? 1 : 0;
    }
    return n >= count;
  });
}

// A second call returns at once, so a test may shut down early and still let the destructor run.
// `state_` is kept, and the recorded calls can be read afterwards.
void FakeGrpcServer::Shutdown() {
  if (!server_) return;
  // A deadline of now cancels every pending call at once.
  server_->Shutdown(std::chrono::system_clock::now());
  server_->Wait();
  server_.reset();
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
