// Any bytes as the body of every reply of a local model server: a server on a loopback port of this
// process answers each request with status 200 and the fuzz input. The status probe never throws;
// a chat call, a memory draft and a guided answer of the served model give their result or refuse
// with their documented failure (ActivityProcessingFailure, LanguageModelError, the HTTP client's
// HttpError or the JSON reader's DecodingError).
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "fuzz_input.hpp"
#include "tessaryn/activity/policy/narrative_settings.hpp"
#include "tessaryn/activity/records/processing_failure.hpp"
#include "tessaryn/backends/local_model_server.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/foundation/os/environment.hpp"
#include "tessaryn/foundation/os/http_error.hpp"
#include "tessaryn/platform/language_model/generation_schema.hpp"
#include "tessaryn/platform/language_model/language_model_error.hpp"
#include "tessaryn/platform/language_model/linux/served_language_model.hpp"

namespace {

using namespace tessaryn;

constexpr std::string_view modelName = "gemma4:12b";
constexpr LocalModelExchangeLimits quickLimits{.connectSeconds = 5, .silenceSeconds = 5, .totalSeconds = 5};

// An HTTP server on 127.0.0.1 that reads each request whole and answers it with `reply`.
class ReplyingServer {
 public:
  ReplyingServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      std::abort();
    }
    port_ = ntohs(address.sin_port);
    std::thread([this] { serve(); }).detach();
  }

  std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void setReply(std::string_view body) {
    const std::lock_guard lock(mutex_);
    reply_ = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
             std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
  }

 private:
  [[noreturn]] void serve() {
    for (;;) {
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      readRequest(connection);
      std::string reply;
      {
        const std::lock_guard lock(mutex_);
        reply = reply_;
      }
      writeAll(connection, reply);
      ::close(connection);
    }
  }

  static void readRequest(int connection) {
    std::string request;
    char buffer[4096];
    std::size_t expected = std::string::npos;
    while (request.size() < expected) {
      const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      request.append(buffer, static_cast<std::size_t>(got));
      const std::size_t headersEnd = request.find("\r\n\r\n");
      if (headersEnd == std::string::npos) continue;
      const std::size_t length = request.find("Content-Length: ");
      const std::size_t bodyLength =
          length < headersEnd ? std::strtoull(request.c_str() + length + 16, nullptr, 10) : 0;
      expected = headersEnd + 4 + bodyLength;
    }
  }

  static void writeAll(int connection, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t sent = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::string reply_;
};

// Whether it gave its result; false when it refused in a documented way.
template <class Ask>
bool answeredOrRefused(Ask ask) {
  try {
    ask();
    return true;
  } catch (const ActivityProcessingFailure&) {
    return false;
  } catch (const LanguageModelError&) {
    return false;
  } catch (const HttpError&) {
    return false;
  } catch (const json::DecodingError&) {
    return false;
  }
}

ActivityLocalModelServerSurroundings quietSurroundings() {
  ActivityLocalModelServerSurroundings surroundings;
  surroundings.environment = Environment::fromVariables({}, "/nonexistent");
  surroundings.writeDebugLine = [](std::string_view) {};
  surroundings.probeLimits = quickLimits;
  surroundings.chatLimits = quickLimits;
  return surroundings;
}

void askLocalServer(const std::string& endpoint) {
  ActivityNarrativeSettings settings;
  settings.provider = std::string(ActivityNarrativeSettings::localServerProvider);
  settings.model = std::string(modelName);
  settings.endpoint = endpoint;
  const auto surroundings = quietSurroundings();
  ActivityLocalModelServer::status(settings, {}, surroundings);
  ActivityLocalModelServer server(settings, false, surroundings);
  answeredOrRefused([&] { server.chat("Answer.", "Question.", ActivityLocalModelServer::memorySchema(), 100, {}); });
  answeredOrRefused([&] { server.generateDraft("Write the memory.", "What was done.", {}); });
  answeredOrRefused([&] { server.generateDailyDraft("Write the day.", "What was done.", {}); });
}

void askServedModel(const std::string& endpoint) {
  ServedModelSettings settings;
  settings.model = std::string(modelName);
  settings.endpoint = endpoint;
  settings.probeLimits = quickLimits;
  settings.generationLimits = quickLimits;
  ServedLanguageModel model(settings);
  const auto schema = GenerationSchema::object({{"answer", "The answer.", GenerationSchema::string()}});
  answeredOrRefused(
      [&] { model.respond("Answer.", "Question.", schema, GenerationOptions{.maximumResponseTokens = 100}, {}); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ReplyingServer server;
  server.setReply(fuzzing::bytesOf(data, size));
  askLocalServer(server.endpoint());
  askServedModel(server.endpoint());
  return 0;
}
