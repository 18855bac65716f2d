// Binding function variables by exported name, as both run-time binders do.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/library_loader.h"

namespace {

using platform::SymbolBinding;

TEST(BindByName, StoresEachAddressAndCountsTheMissingNames) {
    platform::LibraryHandle libc = platform::openLibrary("libc.so.6");
    ASSERT_NE(libc, nullptr);
    decltype(&std::strlen) length = nullptr;
    decltype(&std::strlen) absent = reinterpret_cast<decltype(&std::strlen)>(&std::strlen);
    const SymbolBinding bindings[] = {{"strlen", length}, {"navlook_no_such_function", absent}};

    EXPECT_EQ(platform::bindByName(libc, bindings), 1);
    ASSERT_TRUE(bindings[0].isBound());
    EXPECT_EQ(length("four"), 4u);
    EXPECT_FALSE(bindings[1].isBound()); // a missing name leaves no stale address
    EXPECT_EQ(absent, nullptr);

    platform::unbind(bindings);
    EXPECT_EQ(length, nullptr);
    EXPECT_FALSE(bindings[0].isBound());
    platform::closeLibrary(libc);
}

} // namespace
