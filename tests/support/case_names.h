// Names for the cases of a parameterised test, made from each case's `what`.
#pragma once

#include <cctype>
#include <string>

namespace testing_support {

// Letters and digits stay, everything else becomes '_' (a test name may
// hold nothing else): "Ctrl+Scroll Lock" is "Ctrl_Scroll_Lock".
struct NameFromWhat {
    template <class Info>
    std::string operator()(const Info& info) const {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    }
};

}  // namespace testing_support
