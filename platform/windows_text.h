// Text between the Windows wide-character calls and the programs: UTF-8 on
// this side (an unpaired UTF-16 surrogate becomes U+FFFD), UTF-16 on that.
#pragma once

#include <string>
#include <string_view>

std::wstring WidenUtf8(std::string_view utf8);
std::string NarrowUtf16(std::wstring_view utf16);
