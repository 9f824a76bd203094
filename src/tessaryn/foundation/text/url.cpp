#include "tessaryn/foundation/text/url.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include <charconv>

#include "tessaryn/foundation/text/percent_encoding.hpp"

namespace tessaryn {
namespace {

/// What people paste as part of a URL although a URL may not hold it unencoded.
bool isLooseByte(char byte) { return static_cast<unsigned char>(byte) >= 0x80 || byte == ' ' || byte == '|'; }

std::optional<std::uint16_t> portNumber(std::string_view digits) {
  std::uint16_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

std::optional<std::string> decodedIfPresent(const std::optional<std::string>& encoded) {
  if (!encoded) return std::nullopt;
  return percentDecoded(*encoded);
}

std::optional<std::string> encodedIfPresent(const std::optional<std::string>& decoded, UrlPart part) {
  if (!decoded) return std::nullopt;
  return percentEncoded(*decoded, part);
}

bool isIpLiteral(std::string_view host) { return host.size() >= 2 && host.front() == '[' && host.back() == ']'; }

/// The URL as text, joined from its components without any check.
std::string joined(const std::optional<std::string>& scheme, const std::optional<std::string>& user,
                   const std::optional<std::string>& password, const std::optional<std::string>& host,
                   const std::optional<std::string>& port, const std::string& path,
                   const std::optional<std::string>& query, const std::optional<std::string>& fragment) {
  std::string text;
  if (scheme) text += *scheme + ":";
  if (host) {
    text += "//";
    if (user) text += *user;
    if (password) text += ":" + *password;
    if (user || password) text += "@";
    text += *host;
    if (port) text += ":" + *port;
  }
  text += path;
  if (query) text += "?" + *query;
  if (fragment) text += "#" + *fragment;
  return text;
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
  const std::string prepared = percentEncoded(text, isLooseByte);
  const auto parsed = boost::urls::parse_uri_reference(prepared);
  if (!parsed) return std::nullopt;
  const boost::urls::url_view& view = *parsed;

  Url url;
  if (view.has_scheme()) url.scheme_ = std::string(view.scheme());
  if (view.has_authority()) {
    if (view.has_userinfo()) url.user_ = std::string(view.encoded_user());
    if (view.has_password()) url.password_ = std::string(view.encoded_password());
    url.host_ = std::string(view.encoded_host());
    if (view.has_port()) {
      url.port_ = std::string(view.port());
      if (!url.port_->empty() && !portNumber(*url.port_)) return std::nullopt;
    }
  }
  url.path_ = std::string(view.encoded_path());
  // After a host the path must start with "/"; the parser lets "http://a:8x/" through as the port
  // "8" and the path "x/".
  if (url.host_ && !url.path_.empty() && !url.path_.starts_with('/')) return std::nullopt;
  if (view.has_query()) url.query_ = std::string(view.encoded_query());
  if (view.has_fragment()) url.fragment_ = std::string(view.encoded_fragment());
  return url;
}

std::optional<std::string> Url::user() const { return decodedIfPresent(user_); }
std::optional<std::string> Url::password() const { return decodedIfPresent(password_); }
std::optional<std::string> Url::host() const { return decodedIfPresent(host_); }
std::string Url::path() const { return percentDecoded(path_); }
std::optional<std::string> Url::fragment() const { return decodedIfPresent(fragment_); }

std::optional<std::uint16_t> Url::port() const {
  if (!port_ || port_->empty()) return std::nullopt;
  return portNumber(*port_);
}

std::vector<std::string> Url::pathComponents() const {
  std::vector<std::string> components;
  std::string_view rest = path_;
  if (rest.starts_with('/')) components.emplace_back("/");
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    if (!segment.empty()) components.push_back(percentDecoded(segment));
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  }
  return components;
}

std::optional<std::vector<QueryItem>> Url::queryItems() const {
  if (!query_) return std::nullopt;
  return decodeQueryItems(*query_);
}

void Url::setUser(const std::optional<std::string>& user) { user_ = encodedIfPresent(user, UrlPart::user); }

void Url::setPassword(const std::optional<std::string>& password) {
  password_ = encodedIfPresent(password, UrlPart::password);
}

void Url::setHost(const std::optional<std::string>& host) {
  if (host && isIpLiteral(*host)) {
    host_ = host;
  } else {
    host_ = encodedIfPresent(host, UrlPart::host);
  }
}

void Url::setPort(std::optional<std::uint16_t> port) {
  if (port) {
    port_ = std::to_string(*port);
  } else {
    port_.reset();
  }
}

void Url::setPath(std::string_view path) { path_ = percentEncoded(path, UrlPart::path); }

void Url::setQueryItems(const std::optional<std::vector<QueryItem>>& items) {
  if (items) {
    query_ = encodeQueryItems(*items);
  } else {
    query_.reset();
  }
}

void Url::setFragment(const std::optional<std::string>& fragment) {
  fragment_ = encodedIfPresent(fragment, UrlPart::fragment);
}

std::optional<std::string> Url::text() const {
  const bool needsHost = user_ || password_ || port_;
  if (needsHost && !host_) return std::nullopt;
  std::string text = joined(scheme_, user_, password_, host_, port_, path_, query_, fragment_);
  // Reading the text back must give the same components: that refuses bad schemes and hosts, and
  // paths that would read as a host or a scheme.
  const auto reread = parse(text);
  if (!reread || !(*reread == *this)) return std::nullopt;
  return text;
}

}  // namespace tessaryn
