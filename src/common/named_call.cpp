/*
 * Recognises one fixed shape of notify-send call and rebuilds it with a body added.
 */
#include "named_call.hpp"

namespace {

constexpr std::size_t qirsa_arguments = 6;
constexpr std::string_view qirsa_app_name = "--app-name=qirsa";

}  // namespace

bool is_qirsa_call(const std::vector<std::string>& arguments) {
  return arguments.size() == qirsa_arguments && arguments.front() == qirsa_app_name;
}

std::vector<std::string> named_call(const std::vector<std::string>& qirsa_call,
                                    std::string_view body) {
  // Leaves out the summary, which follows "--" instead; the call must not be empty, or there is no
  // last element.
  std::vector<std::string> call(qirsa_call.begin(), qirsa_call.end() - 1);
  call.emplace_back("--");
  call.push_back(qirsa_call.back());
  call.emplace_back(body);
  return call;
}
