#pragma once
// Checks a plug-in library before the dynamic loader maps it, and its entries
// after, so that a damaged or foreign file is refused with a reason instead
// of faulting inside the loader or being called as code.
//
// Before the load: the file must be a complete ELF shared object of this
// machine's kind (the class, byte order, version and machine of the running
// program, type ET_DYN), with its program header table inside the file and
// every loadable segment's bytes inside the file. A library cut short (a
// copy that stopped) fails the last test: mapping it would give the process
// a bus error on the first touch of the missing pages.
//
// After the load: an entry is a function when the loader's symbol
// information for its address is a function symbol (STT_FUNC or an indirect
// function); a data object exported under the entry's name is not.

#include <filesystem>
#include <string>

namespace tyx::platform {

// Empty when `file` is a complete shared object of this machine's kind;
// otherwise why not, in words that follow "the library ...".
std::string shared_object_fault(const std::filesystem::path& file);

// True when `address` (from dlsym) is the address of a function symbol.
bool is_function_entry(void* address);

}  // namespace tyx::platform
