// The kelvara::Error a call throws, for tests that check its kind and message; a test failure
// (and an empty Invalid error) when it throws none.
#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "base/error.h"

namespace kelvara::testing {

template <class F>
Error error_of(F&& f) {
    try {
        std::forward<F>(f)();
    } catch (const Error& e) {
        return e;
    }
    ADD_FAILURE() << "no error";
    return Error(ErrorKind::Invalid, "");
}

}  // namespace kelvara::testing
