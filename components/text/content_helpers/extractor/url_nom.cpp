#include "components/text/content_helpers/extractor/url_nom.h"

#include <array>
#include <unordered_map>

#include "components/base/text/utf8.h"
#include "components/text/content_helpers/extractor/domain_suffix.h"
#include "components/text/content_helpers/extractor/url_reader.h"

namespace vantorel::text::content_helpers::extractor::url_nom {

namespace {

// The printable characters each component escapes; controls, DEL and every non-ASCII byte are
// escaped everywhere.
using EncodeSet = std::array<bool, 128>;

constexpr EncodeSet make_set(std::string_view printable) {
  EncodeSet set{};
  for (std::size_t c = 0; c < 0x20; ++c) set[c] = true;
  set[0x7F] = true;
  for (char c : printable) set[static_cast<unsigned char>(c)] = true;
  return set;
}

constexpr EncodeSet kUserInfoSet = make_set(" \"#%/:<>?@[\\]^`{|}");
constexpr EncodeSet kPathSet = make_set(" \"#%;<=>?@[\\]^`{|}");
constexpr EncodeSet kFragmentSet = make_set(" \"#%<>[\\]^`{|}");
constexpr EncodeSet kQueryValueSet = make_set(" \"#%&+;<=>?[\\]^`{|}");

void encode_append(std::string& out, std::string_view text, const EncodeSet& set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80 || set[c]) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
}

std::vector<std::string> decoded_pieces(std::string_view text, char separator) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    out.push_back(detail::percent_decode(text.substr(start, end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

QueryParam read_piece(std::string_view piece) {
  using Form = QueryValue::Form;
  const std::size_t eq = piece.find('=');
  if (eq == std::string_view::npos)
    return QueryParam{detail::percent_decode(piece), {Form::Flag, {}}};
  std::string key = detail::percent_decode(piece.substr(0, eq));
  const std::string_view v = piece.substr(eq + 1);
  if (base::text::count_chars(key) >= 2 && key.ends_with("[]")) {
    key.resize(key.size() - 2);
    return QueryParam{std::move(key), {Form::Array, {detail::percent_decode(v)}}};
  }
  if (v.empty()) return QueryParam{std::move(key), {Form::Empty, {}}};
  // The separators are looked for before decoding: an escaped "+" or "," does not split.
  if (v.find('+') != std::string_view::npos) {
    return QueryParam{std::move(key), {Form::PlusList, decoded_pieces(v, '+')}};
  }
  if (v.find(',') != std::string_view::npos) {
    return QueryParam{std::move(key), {Form::CommaList, decoded_pieces(v, ',')}};
  }
  return QueryParam{std::move(key), {Form::Single, {detail::percent_decode(v)}}};
}

void write_param(std::string& out, const QueryParam& param) {
  using Form = QueryValue::Form;
  const auto& texts = param.value.texts;
  const auto joined = [&](char separator) {
    out += param.key;
    out += '=';
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (i > 0) out += separator;
      encode_append(out, texts[i], kQueryValueSet);
    }
  };
  switch (param.value.form) {
    case Form::Flag:
      out += param.key;
      break;
    case Form::Single:
      joined('+');
      break;
    case Form::PlusList:
      joined('+');
      break;
    case Form::CommaList:
      joined(',');
      break;
    case Form::Empty:
      out += param.key;
      out += '=';
      break;
    case Form::Array:
      out += param.key;
      out += "[]=";
      if (!texts.empty()) encode_append(out, texts.front(), kQueryValueSet);
      break;
    case Form::Merged:
      for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += '&';
        out += param.key;
        out += '=';
        encode_append(out, texts[i], kQueryValueSet);
      }
      break;
  }
}

}  // namespace

std::vector<QueryParam> Query::params() const {
  std::vector<QueryParam> params;
  // All values of each key, in the order the keys are first met.
  std::vector<std::vector<QueryValue>> values;
  std::unordered_map<std::string, std::size_t> slot_of;
  std::size_t start = 0;
  const std::string_view query = text;
  while (true) {
    const std::size_t end = query.find('&', start);
    QueryParam piece = read_piece(query.substr(start, end - start));
    auto [it, inserted] = slot_of.try_emplace(piece.key, params.size());
    if (inserted) {
      params.push_back(QueryParam{piece.key, {}});
      values.emplace_back();
    }
    values[it->second].push_back(std::move(piece.value));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (values[i].size() == 1) {
      params[i].value = std::move(values[i].front());
      continue;
    }
    QueryValue merged{QueryValue::Form::Merged, {}};
    for (auto& value : values[i]) {
      for (auto& t : value.texts) merged.texts.push_back(std::move(t));
    }
    params[i].value = std::move(merged);
  }
  return params;
}

std::expected<Url, std::monostate> Url::parse(std::string_view text) {
  detail::TextIndex index(text);
  auto url = detail::read_url(index, 0, text.size());
  if (!url) return std::unexpected(std::monostate{});
  return std::move(*url);
}

std::string Url::to_string() const {
  std::string out;
  if (scheme) {
    out += *scheme;
    out += "://";
  }
  if (authority.user_info) {
    encode_append(out, authority.user_info->username, kUserInfoSet);
    if (authority.user_info->password) {
      out += ':';
      encode_append(out, *authority.user_info->password, kUserInfoSet);
    }
    out += '@';
  }
  if (const auto* domain = std::get_if<std::string>(&authority.host)) {
    out += *domain;
  } else if (const auto* v4 = std::get_if<Ipv4>(&authority.host)) {
    out += detail::format_ipv4(*v4);
  } else {
    out += '[';
    out += detail::format_ipv6(std::get<Ipv6>(authority.host));
    out += ']';
  }
  if (authority.port) {
    out += ':';
    out += std::to_string(*authority.port);
  }
  if (!path.empty()) {
    for (const auto& segment : path) {
      out += '/';
      encode_append(out, segment, kPathSet);
    }
  }
  if (!query.text.empty()) {
    out += '?';
    const auto params = query.params();
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (i > 0) out += '&';
      write_param(out, params[i]);
    }
  }
  if (fragment) {
    out += '#';
    encode_append(out, *fragment, kFragmentSet);
  }
  return out;
}

bool Url::is_email() const {
  if (scheme) return *scheme == "mailto";
  if (!authority.user_info || authority.user_info->username.empty()) return false;
  const auto* domain = std::get_if<std::string>(&authority.host);
  return domain != nullptr && domain->find('.') != std::string::npos;
}

bool validate_domain(std::string_view text) {
  if (text.empty() || !detail::is_ascii_alnum(static_cast<unsigned char>(text[0]))) return false;
  const std::size_t last_dot = text.rfind('.');
  if (last_dot == std::string_view::npos) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('.', start);
    const std::string_view label = text.substr(start, end - start);
    if (label.empty() || label.front() == '-' || label.back() == '-') return false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return tld::is_valid_suffix(text.substr(last_dot + 1));
}

Segment UrlMatch::to_segment() const { return Segment{url.to_string(), start, end}; }

}  // namespace vantorel::text::content_helpers::extractor::url_nom
