/*
 * Exercises load_module and module_symbol on real files: the C library as a module that loads, a
 * text file under the same name as one that does not, and empty temporary folders as places to
 * skip. The order of the folders in each call decides which outcome is tested.
 */
#include "base/module.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "testing/temp_directory.h"

namespace {

using test_support::TempDirectory;

// The C library, which every test process has loaded, stands in for a module that loads.
std::pair<std::string, std::string> c_library() {
  // Asks the dynamic linker which file holds puts, so no library path is fixed in the test. The
  // folder is returned without its last slash, which leaves load_module to add it.
  Dl_info info{};
  EXPECT_NE(::dladdr(reinterpret_cast<void*>(&std::puts), &info), 0);
  const std::string path = info.dli_fname;
  return {path.substr(0, path.rfind('/')), path.substr(path.rfind('/') + 1)};
}

TEST(LoadModule, TheFirstFolderHoldingTheFileDecides) {
  const auto [lib_folder, lib_name] = c_library();
  TempDirectory empty;
  TempDirectory broken;
  test_support::write_file(broken.file(lib_name), std::string("not a library"));

  const base::LoadedModule found = base::load_module({empty.path(), lib_folder}, lib_name, "puts");
  EXPECT_EQ(found.error, "");
  // The library is already in the process, so loading it again gives the same copy and the
  // addresses can be compared.
  EXPECT_EQ(found.entry, reinterpret_cast<void*>(&std::puts));

  const base::LoadedModule shadowed =
      base::load_module({broken.path(), lib_folder}, lib_name, "puts");
  // The good library in the second folder must not be reached, because the broken file in the
  // first one has already decided.
  EXPECT_EQ(shadowed.entry, nullptr);
  // Looks just for the path, as the rest of the wording comes from the dynamic linker.
  EXPECT_NE(shadowed.error.find(broken.file(lib_name)), std::string::npos) << shadowed.error;
}

TEST(LoadModule, SaysWhyNothingWasLoaded) {
  const auto [lib_folder, lib_name] = c_library();
  TempDirectory empty;
  const base::LoadedModule missing = base::load_module({empty.path()}, "absent.so", "entry");
  EXPECT_EQ(missing.entry, nullptr);
  EXPECT_EQ(missing.error, "absent.so is in none of " + empty.path());

  const base::LoadedModule no_entry =
      base::load_module({lib_folder}, lib_name, "kalendro_no_such_entry");
  EXPECT_EQ(no_entry.entry, nullptr);
  EXPECT_EQ(no_entry.error, lib_folder + "/" + lib_name + ": kalendro_no_such_entry is missing");
}

// For a module of many calls (the notifications): loaded without an entry, then asked for
// each, the caller telling a missing file from a broken one.
TEST(LoadModule, WithoutAnEntryLoadsAndHandsOutItsSymbols) {
  const auto [lib_folder, lib_name] = c_library();
  TempDirectory empty;
  TempDirectory broken;
  test_support::write_file(broken.file(lib_name), std::string("not a library"));

  const base::LoadedModule loaded =
      base::load_module({empty.path(), lib_folder}, lib_name, nullptr);
  EXPECT_TRUE(loaded.found);
  EXPECT_EQ(loaded.error, "");
  EXPECT_EQ(base::module_symbol(loaded, "puts"), reinterpret_cast<void*>(&std::puts));
  EXPECT_EQ(base::module_symbol(loaded, "kalendro_no_such_entry"), nullptr);

  const base::LoadedModule bad = base::load_module({broken.path(), lib_folder}, lib_name, nullptr);
  EXPECT_TRUE(bad.found);
  EXPECT_EQ(bad.handle, nullptr);
  // puts is a telling choice: a lookup through the null handle could find it in the process
  // itself, so nullptr shows that the handle was checked first.
  EXPECT_EQ(base::module_symbol(bad, "puts"), nullptr);

  const base::LoadedModule none = base::load_module({empty.path()}, lib_name, nullptr);
  // Here found is what separates this case from the broken file above, since both leave the handle
  // null.
  EXPECT_FALSE(none.found);
  EXPECT_EQ(base::module_symbol(none, "puts"), nullptr);
}

}  // namespace
