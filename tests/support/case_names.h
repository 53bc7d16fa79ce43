// Names for the cases of a parameterised test, made from what each case
// tests, so that a failure's summary line says which case it was and the
// names stay the same from build to build.
#pragma once

#include <cctype>
#include <concepts>
#include <cstring>
#include <string>
#include <string_view>

namespace testing_support {

// Letters and digits stay; every run of anything else becomes one '_', and
// none is left at either end (a test name may hold nothing else):
// "Ctrl+Scroll Lock" is "Ctrl_Scroll_Lock", "kill -9 $$" is "kill_9".
inline std::string readable_name(std::string_view text) {
    std::string name;
    bool gap = false;
    for (const char ch : text) {
        if (std::isalnum(static_cast<unsigned char>(ch))) {
            if (gap && !name.empty()) name += '_';
            name += ch;
            gap = false;
        } else {
            gap = true;
        }
    }
    return name;
}

// From the case's `what`.
struct NameFromWhat {
    template <class Info>
    std::string operator()(const Info& info) const {
        return readable_name(info.param.what);
    }
};

// From a text field of the case: NameFrom(&StatusCase::script).
template <class Case, class Field>
struct NameFrom {
    explicit NameFrom(Field Case::*field) : field(field) {}
    Field Case::*field;
    template <class Info>
    std::string operator()(const Info& info) const {
        return readable_name(info.param.*field);
    }
};

// From a parameter that is itself a text, such as an X key name.
struct NameFromText {
    template <class Info>
    std::string operator()(const Info& info) const {
        return readable_name(info.param);
    }
};

// From a whole number at or above zero, after a word that says what it
// counts: NumberedAs{"Seed"} names 21 "Seed21".
struct NumberedAs {
    const char* word;
    template <class Info>
    requires std::integral<decltype(Info::param)> std::string operator()(const Info& info) const {
        return word + std::to_string(info.param);
    }
};

// From a signal number: SIGTERM is "SIGTERM", an unknown one "Signal77".
struct NameFromSignal {
    template <class Info>
    std::string operator()(const Info& info) const {
        const char* abbreviation = sigabbrev_np(info.param);
        if (!abbreviation) return "Signal" + std::to_string(info.param);
        return std::string("SIG") + abbreviation;
    }
};

}  // namespace testing_support
