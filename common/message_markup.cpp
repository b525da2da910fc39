/*
 * Finds mark-up codes by comparing prefixes with markup_tokens; without_markup repeats this at
 * each position it reaches.
 */
#include "common/message_markup.hpp"

namespace tyx {

const MarkupToken* markup_at(std::string_view text) {
  if (text.empty() || text[0] != '%') return nullptr;
  for (const MarkupToken& token : markup_tokens)
    if (text.substr(0, token.text.size()) == token.text) return &token;
  return nullptr;
}

std::string without_markup(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (const MarkupToken* token = markup_at(text.substr(i))) {
      // The output is not scanned again: "%b%bff" loses its inner "%bf" and comes out as "%bf".
      i += token->text.size();
    } else {
      plain.push_back(text[i]);
      ++i;
    }
  }
  return plain;
}

}  // namespace tyx
