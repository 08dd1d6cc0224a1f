// A host that unloads the library gets back the memory of its tables; at
// process exit the library's own processor leaves them to the process (the
// leak checker of the sanitizer build sees them still reachable then).
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <malloc.h>

#include <string>

namespace {

TEST(LibraryUnload, UnloadingAPreparedLibraryFreesItsTables) {
    const std::string library = std::string(CASEMIX_BINARY_DIR) + "/libcasemix.so";
    const std::string tables = std::string(CASEMIX_BINARY_DIR) + "/demo-tables/";
    const size_t before = mallinfo2().uordblks;
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto prepare = reinterpret_cast<bool (*)(const char*)>(dlsym(handle, "CS_Prepare"));
    ASSERT_NE(prepare, nullptr);
    ASSERT_TRUE(prepare(tables.c_str()));
    const size_t prepared = mallinfo2().uordblks;
    ASSERT_EQ(dlclose(handle), 0);
    const size_t unloaded = mallinfo2().uordblks;
    if (prepared == before) GTEST_SKIP() << "this allocator does not count its bytes in use";
    EXPECT_EQ(dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library stayed loaded";
    // What the tables and modes took is back; a little stays with the libraries it loaded.
    EXPECT_LT(unloaded > before ? unloaded - before : 0, (prepared - before) / 2)
        << "before " << before << ", prepared " << prepared << ", unloaded " << unloaded;
}

}  // namespace
