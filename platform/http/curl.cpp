// The GET on libcurl's easy interface.
#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "platform/http.h"

namespace platform::http {

namespace {

// Get hands its address to libcurl as the write context, so the caller's stack frame holds it for
// the whole transfer. The flag is what later tells a reply over the cap from a broken connection,
// since libcurl reports both as a failed transfer.
struct Body {
  std::string text;
  std::size_t limit;
  bool too_long = false;
};

// libcurl calls this for each piece of the body as it arrives. The cap is tested before appending,
// so the text never grows past the limit: with a limit of 64 and 60 bytes held, 4 more are taken
// and 5 more end the transfer.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* context) {
  Body& body = *static_cast<Body*>(context);
  std::size_t bytes = size * count;
  if (body.text.size() + bytes > body.limit) {
    body.too_long = true;
    return 0;  // ends the transfer with an error
  }
  body.text.append(data, bytes);
  return bytes;
}

// Only `text` is folded to lower case, so `prefix` must already be lower case. Folding covers A to
// Z alone and does not depend on the locale.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool IsWebAddress(std::string_view url) {
  return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

Result<std::string> Get(std::string_view url, const GetOptions& options) {
  if (!IsWebAddress(url)) return Error{"not an http or https address"};
  // libcurl takes 0 as "no limit".
  if (options.connect_timeout.count() <= 0 || options.total_timeout.count() <= 0)
    return Error{"an HTTP request needs positive time-outs"};
  // The global set-up must be complete before the first easy handle exists; threads that arrive
  // together wait here for the one that runs it.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return Error{"the HTTP client cannot start"};
  // A string_view need not end in a zero byte, and libcurl wants a C string.
  std::string address(url);
  Body body{.text = {}, .limit = options.max_body};
  char reason[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, address.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // IsWebAddress saw only the first address, so the addresses that redirects lead to are limited
  // here.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, options.max_redirects);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(options.connect_timeout.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.total_timeout.count()));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // time-outs without signals: safe in threads
  // Loopback requests go direct even when the environment names a proxy.
  curl_easy_setopt(c, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, reason);
  CURLcode result = curl_easy_perform(c);
  // Tested before the result code, because Collect's refusal also makes the transfer fail and
  // would otherwise read as "no reply".
  if (body.too_long)
    return Error{"the reply is longer than " + std::to_string(options.max_body) + " bytes"};
  if (result != CURLE_OK) {
    // The reason names the host at most, never the query, which may hold personal data.
    return Error{std::string("no reply: ") + (reason[0] ? reason : curl_easy_strerror(result))};
  }
  return std::move(body.text);
}

}  // namespace platform::http
