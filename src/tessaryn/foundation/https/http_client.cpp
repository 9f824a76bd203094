#include "tessaryn/foundation/https/http_client.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/https/proxy_choice.hpp"
#include "tessaryn/foundation/os/environment.hpp"
#include "tessaryn/foundation/os/loopback_http_client.hpp"
#include "tessaryn/foundation/os/public_address.hpp"

namespace tessaryn {
namespace {

using Clock = std::chrono::steady_clock;

struct EasyRelease {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiRelease {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct UrlRelease {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct ListRelease {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct TextRelease {
  void operator()(char* text) const { curl_free(text); }
};
using Easy = std::unique_ptr<CURL, EasyRelease>;
using Multi = std::unique_ptr<CURLM, MultiRelease>;
using Url = std::unique_ptr<CURLU, UrlRelease>;
using HeaderList = std::unique_ptr<curl_slist, ListRelease>;
using CurlText = std::unique_ptr<char, TextRelease>;

void initialiseLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      throw HttpError(HttpError::Kind::transport, "no HTTP library");
  });
}

long milliseconds(double seconds) { return static_cast<long>(std::ceil(std::max(seconds, 0.001) * 1000)); }

// What curl's callbacks share with the loop: the body so far and the last time a byte moved.
struct Transfer {
  std::string body;
  const std::function<void(std::string_view)>* sink = nullptr;
  std::exception_ptr sinkFailure;
  std::size_t received = 0;
  std::size_t limit = 0;
  bool tooLarge = false;
  bool publicAddressesOnly = false;
  bool refusedAddress = false;  ///< A connection was refused before it was made, for its address.
  Clock::time_point lastActivity = Clock::now();
  curl_off_t downloaded = 0;
  curl_off_t uploaded = 0;
};

std::size_t receiveBody(char* data, std::size_t size, std::size_t count, void* context) {
  auto& transfer = *static_cast<Transfer*>(context);
  const std::size_t length = size * count;
  transfer.lastActivity = Clock::now();
  if (length > transfer.limit - transfer.received) {
    transfer.tooLarge = true;
    return 0;  // anything but `length` makes curl stop reading
  }
  transfer.received += length;
  if (transfer.sink == nullptr) {
    transfer.body.append(data, length);
    return length;
  }
  // An exception must not cross curl's C frames: it is kept and thrown once the transfer is over.
  try {
    (*transfer.sink)(std::string_view(data, length));
  } catch (...) {
    transfer.sinkFailure = std::current_exception();
    return 0;
  }
  return length;
}

std::size_t receiveHeader(char*, std::size_t size, std::size_t count, void* context) {
  static_cast<Transfer*>(context)->lastActivity = Clock::now();
  return size * count;
}

int noteProgress(void* context, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
  auto& transfer = *static_cast<Transfer*>(context);
  if (downloaded != transfer.downloaded || uploaded != transfer.uploaded) {
    transfer.downloaded = downloaded;
    transfer.uploaded = uploaded;
    transfer.lastActivity = Clock::now();
  }
  return 0;
}

// curl opens its sockets inheritable; a child that another thread starts meanwhile must not get
// a connection, so each is opened close-on-exec from the start. The address is the one resolved,
// so it is checked here rather than in the name.
curl_socket_t openSocket(void* context, curlsocktype, curl_sockaddr* address) {
  auto& transfer = *static_cast<Transfer*>(context);
  if (transfer.publicAddressesOnly && !isPublicAddress(address->addr)) {
    transfer.refusedAddress = true;
    return CURL_SOCKET_BAD;
  }
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// An address written in the URL, in the form curl normalised it to ("127.1" is 127.0.0.1 by then),
// or a name that curl itself takes for this computer. A name's final dot changes nothing to curl,
// nor to a proxy that is asked for it.
bool namesNonPublicAddress(std::string_view host) {
  if (host.ends_with('.')) host.remove_suffix(1);
  if (host == "localhost" || host.ends_with(".localhost")) return true;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string text(host);
  sockaddr_in ipv4{};
  ipv4.sin_family = AF_INET;
  if (inet_pton(AF_INET, text.c_str(), &ipv4.sin_addr) == 1) return !isPublicAddress(reinterpret_cast<sockaddr&>(ipv4));
  sockaddr_in6 ipv6{};
  ipv6.sin6_family = AF_INET6;
  if (inet_pton(AF_INET6, text.c_str(), &ipv6.sin6_addr) == 1) {
    return !isPublicAddress(reinterpret_cast<sockaddr&>(ipv6));
  }
  return false;
}

// A URL parsed once, and its host; curl is handed this same parse, so what is checked is what is used.
struct CheckedUrl {
  Url url;
  std::string host;
};

CheckedUrl checkedUrl(const HttpRequest& request) {
  Url url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, request.url.c_str(), 0) != CURLUE_OK) {
    throw HttpError(HttpError::Kind::invalidAddress);
  }
  char* schemeText = nullptr;
  char* hostText = nullptr;
  curl_url_get(url.get(), CURLUPART_SCHEME, &schemeText, 0);
  const CurlText scheme(schemeText);
  curl_url_get(url.get(), CURLUPART_HOST, &hostText, 0);
  const CurlText host(hostText);
  const std::string_view schemeView = scheme ? scheme.get() : "";
  if (schemeView != "https" || !host) throw HttpError(HttpError::Kind::invalidAddress);
  if (request.publicAddressesOnly && namesNonPublicAddress(host.get())) throw HttpError(HttpError::Kind::notPublic);
  return {std::move(url), host.get()};
}

template <typename Value>
void set(CURL* easy, CURLoption option, Value value) {
  if (curl_easy_setopt(easy, option, value) != CURLE_OK)
    throw HttpError(HttpError::Kind::transport, "unsupported option");
}

// curl is told the proxy, or that there is none, and never reads the environment itself: every
// connection of the request then goes to the proxy, or every one goes straight to the host.
void applyProxy(CURL* easy, const std::optional<std::string>& proxy) {
  set(easy, CURLOPT_PROXY, proxy ? proxy->c_str() : "");
  set(easy, CURLOPT_NOPROXY, "");
}

void applyRoute(CURL* easy) {
  set(easy, CURLOPT_FOLLOWLOCATION, 0L);
  set(easy, CURLOPT_PROTOCOLS_STR, "https");
  set(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  set(easy, CURLOPT_SSL_VERIFYHOST, 2L);
}

void applyCallbacks(CURL* easy, Transfer& transfer, char* errorText) {
  set(easy, CURLOPT_NOSIGNAL, 1L);
  set(easy, CURLOPT_OPENSOCKETFUNCTION, openSocket);
  set(easy, CURLOPT_OPENSOCKETDATA, &transfer);
  set(easy, CURLOPT_ERRORBUFFER, errorText);
  set(easy, CURLOPT_WRITEFUNCTION, receiveBody);
  set(easy, CURLOPT_WRITEDATA, &transfer);
  set(easy, CURLOPT_HEADERFUNCTION, receiveHeader);
  set(easy, CURLOPT_HEADERDATA, &transfer);
  set(easy, CURLOPT_XFERINFOFUNCTION, noteProgress);
  set(easy, CURLOPT_XFERINFODATA, &transfer);
  set(easy, CURLOPT_NOPROGRESS, 0L);
}

HeaderList applyMethod(CURL* easy, const HttpRequest& request) {
  if (request.method == HttpMethod::get) {
    set(easy, CURLOPT_HTTPGET, 1L);
    return nullptr;
  }
  set(easy, CURLOPT_POST, 1L);
  set(easy, CURLOPT_POSTFIELDS, request.body.data());
  set(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  HeaderList headers(curl_slist_append(nullptr, ("Content-Type: " + request.contentType).c_str()));
  // Without this curl would wait for "100 Continue" before a large body.
  if (headers) headers.reset(curl_slist_append(headers.release(), "Expect:"));
  if (!headers) throw HttpError(HttpError::Kind::transport, "out of memory");
  set(easy, CURLOPT_HTTPHEADER, headers.get());
  return headers;
}

HttpError::Kind kindOf(CURLcode code, const Transfer& transfer) {
  if (transfer.refusedAddress) return HttpError::Kind::notPublic;
  if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) return HttpError::Kind::responseTooLarge;
  switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpError::Kind::couldNotConnect;
    // The overall deadline and the silence are watched by the loop, so curl's own time-out is the
    // connect time-out.
    case CURLE_OPERATION_TIMEDOUT:
      return HttpError::Kind::connectTimedOut;
    default:
      return HttpError::Kind::transport;
  }
}

// Wakes the loop's wait when the caller asks it to stop.
struct WakeOnStop {
  CURLM* multi;
  void operator()() const noexcept { curl_multi_wakeup(multi); }
};

// Drives the one transfer until it ends, and stops it at the deadline, after the silence, or on
// a stop request.
CURLcode perform(CURLM* multi, const Transfer& transfer, const HttpLimits& limits, const Deadline& deadline,
                 const std::stop_token& stop) {
  const auto silence =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits.silenceSeconds));
  const std::stop_callback<WakeOnStop> onStop(stop, WakeOnStop{multi});
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) throw HttpError(HttpError::Kind::transport);
    if (running == 0) break;
    if (stop.stop_requested()) throw Cancelled();
    if (deadline.hasPassed()) throw HttpError(HttpError::Kind::deadline);
    const auto silentUntil = transfer.lastActivity + silence;
    if (Clock::now() >= silentUntil) throw HttpError(HttpError::Kind::silence);
    const double silenceLeft = std::chrono::duration<double>(silentUntil - Clock::now()).count();
    const double waitSeconds = std::min(deadline.remainingSeconds(), std::max(silenceLeft, 0.0));
    const int timeout = static_cast<int>(std::min(std::ceil(waitSeconds * 1000), 1e9));
    if (curl_multi_poll(multi, nullptr, 0, timeout, nullptr) != CURLM_OK) throw HttpError(HttpError::Kind::transport);
  }
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg == CURLMSG_DONE) return message->data.result;
  }
  return CURLE_RECV_ERROR;
}

HttpResponse responseOf(CURL* easy, Transfer& transfer) {
  HttpResponse response;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
  char* location = nullptr;
  curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
  if (location && response.status >= 300 && response.status < 400) throw HttpError::redirect(location);
  char* contentType = nullptr;
  curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &contentType);
  if (contentType) response.contentType = contentType;
  response.body = std::move(transfer.body);
  return response;
}

// A request of the public route.
HttpResponse sendOverHttps(const HttpRequest& request, const Deadline& deadline, const std::stop_token& stop) {
  initialiseLibrary();
  throwIfCancelled(stop);
  const CheckedUrl url = checkedUrl(request);
  const auto proxy = proxyFor(url.host, Environment::ofProcess());
  const Easy easy(curl_easy_init());
  const Multi multi(curl_multi_init());
  if (!easy || !multi) throw HttpError(HttpError::Kind::transport, "out of memory");

  Transfer transfer;
  transfer.limit = request.limits.responseLimit;
  // Through a proxy the one connection made is to the proxy, which the user chose and which may
  // well stand in a private network; what it is asked for was checked by name. A request without
  // one has every address it connects to checked.
  transfer.publicAddressesOnly = request.publicAddressesOnly && !proxy;
  if (request.receiveBody) transfer.sink = &request.receiveBody;
  char errorText[CURL_ERROR_SIZE] = {};
  set(easy.get(), CURLOPT_CURLU, url.url.get());
  applyProxy(easy.get(), proxy);
  applyRoute(easy.get());
  applyCallbacks(easy.get(), transfer, errorText);
  set(easy.get(), CURLOPT_CONNECTTIMEOUT_MS, milliseconds(request.limits.connectSeconds));
  set(easy.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.limits.responseLimit));
  const HeaderList headers = applyMethod(easy.get(), request);

  if (curl_multi_add_handle(multi.get(), easy.get()) != CURLM_OK) throw HttpError(HttpError::Kind::transport);
  struct Detach {
    CURLM* multi;
    CURL* easy;
    ~Detach() { curl_multi_remove_handle(multi, easy); }
  } detach{multi.get(), easy.get()};

  const CURLcode code = perform(multi.get(), transfer, request.limits, deadline, stop);
  if (transfer.sinkFailure) std::rethrow_exception(transfer.sinkFailure);
  if (code != CURLE_OK) throw HttpError(kindOf(code, transfer), errorText[0] ? errorText : curl_easy_strerror(code));
  return responseOf(easy.get(), transfer);
}

}  // namespace

HttpResponse sendHttpRequest(const HttpRequest& request, const Deadline& deadline, const std::stop_token& stop) {
  if (request.route == HttpRoute::loopback) return sendLoopbackHttpRequest(request, deadline, stop);
  return sendOverHttps(request, deadline, stop);
}

}  // namespace tessaryn
