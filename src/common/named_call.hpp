#pragma once
// The call of notify-send that carries a device's name: qirsa's own six
// arguments, the name added as the body behind "--".

#include <string>
#include <string_view>
#include <vector>

/// Whether arguments (those after the program's name) are qirsa's own call:
/// six of them, the first --app-name=qirsa.
bool is_qirsa_call(const std::vector<std::string>& arguments);

/// qirsa's call with body: its five options, "--" so that nothing after is
/// read as an option (GOption reads one anywhere before it), its summary,
/// then body.
std::vector<std::string> named_call(const std::vector<std::string>& qirsa_call,
                                    std::string_view body);
