// Host names to DOS names: the basis-name and numeric-tail scheme.
#include "platform/shortnames.h"

#include <unordered_map>
#include <unordered_set>

#include "platform/dospath.h"

namespace shortnames {

void BasisName(std::string_view hostName, std::string& primary, std::string& extension) {
  std::string s;
  s.reserve(hostName.size());
  for (char c : hostName) {
    char u = dospath::Upper(c);
    if (u == ' ') continue;  // blanks go, wherever they are
    s += (u == '.' || dospath::IsValid83Char(u)) ? u : '_';
  }
  std::size_t start = s.find_first_not_of('.');
  if (start == std::string::npos) start = s.size();
  std::string_view body = std::string_view(s).substr(start);

  std::size_t firstDot = body.find('.');
  primary.assign(body.substr(0, std::min<std::size_t>(firstDot, 8)));
  extension.clear();
  std::size_t lastDot = body.rfind('.');
  if (lastDot != std::string_view::npos) extension.assign(body.substr(lastDot + 1, 3));
}

std::vector<std::string> Assign(const std::vector<std::string>& sortedHostNames) {
  std::vector<std::string> out(sortedHostNames.size());
  std::unordered_set<std::string> taken;
  taken.reserve(sortedHostNames.size() * 2);

  for (std::size_t i = 0; i < sortedHostNames.size(); ++i) {
    std::string upper = dospath::Upper(sortedHostNames[i]);
    if (dospath::IsValid83(upper) && taken.insert(upper).second) out[i] = std::move(upper);
  }

  // Tails already tried per basis: every smaller tail of the same basis was
  // taken when last looked at, and taken names stay taken, so the search for
  // the next alias of a basis can start where the last one ended.
  std::unordered_map<std::string, unsigned> nextTail;
  for (std::size_t i = 0; i < sortedHostNames.size(); ++i) {
    if (!out[i].empty()) continue;
    std::string primary, extension;
    BasisName(sortedHostNames[i], primary, extension);
    if (primary.empty()) primary = "_";
    std::string basisKey = primary + '.' + extension;
    unsigned& n = nextTail.try_emplace(basisKey, 1u).first->second;
    for (;; ++n) {
      std::string tail = "~" + std::to_string(n);
      std::string alias = primary.substr(0, 8 - std::min<std::size_t>(tail.size(), 7)) + tail;
      if (!extension.empty()) alias += "." + extension;
      if (taken.insert(alias).second) {
        out[i] = std::move(alias);
        ++n;
        break;
      }
    }
  }
  return out;
}

}  // namespace shortnames
