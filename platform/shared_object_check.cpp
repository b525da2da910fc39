/*
 * Judges a library file from its raw ELF headers before loading, and an address from the loader's
 * symbol data after loading. shared_object_fault goes from the cheapest facts to the dependent
 * ones: magic, length, machine kind, type, program header table, then segments. Each step relies
 * on the earlier ones, so the table is read only once its place inside the file is established,
 * and the first failed test supplies the reason.
 */
#include "platform/shared_object_check.hpp"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace tyx::platform {

namespace {

// The ELF kind of the running program.
#if defined(__x86_64__)
constexpr unsigned own_machine = EM_X86_64;
#elif defined(__aarch64__)
constexpr unsigned own_machine = EM_AARCH64;
#elif defined(__i386__)
constexpr unsigned own_machine = EM_386;
#elif defined(__arm__)
constexpr unsigned own_machine = EM_ARM;
#elif defined(__riscv)
constexpr unsigned own_machine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr unsigned own_machine = EM_PPC64;
#else
#error "the ELF machine of this build is not known to the plug-in check"
#endif
constexpr unsigned char own_class = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char own_data = ELFDATA2LSB;
#else
constexpr unsigned char own_data = ELFDATA2MSB;
#endif

using Header = ElfW(Ehdr);
using ProgramHeader = ElfW(Phdr);

}  // namespace

std::string shared_object_fault(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "cannot be read";
  in.seekg(0, std::ios::end);
  const std::streamoff end = in.tellg();
  if (end < 0) return "cannot be read";
  const auto size = static_cast<unsigned long long>(end);
  in.seekg(0);
  Header h{};
  // Reading no more than the file holds keeps the stream good for a short file, so ten bytes of
  // plain text are reported as having no ELF header and not as too short.
  in.read(reinterpret_cast<char*>(&h), static_cast<std::streamsize>(std::min<unsigned long long>(size, sizeof h)));
  if (size >= SELFMAG && std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0) {
    return "is not a shared library (no ELF header)";
  }
  if (size < sizeof h || !in) return "is too short to be a shared library (" + std::to_string(size) + " bytes)";
  if (h.e_ident[EI_CLASS] != own_class || h.e_ident[EI_DATA] != own_data || h.e_ident[EI_VERSION] != EV_CURRENT ||
      h.e_machine != own_machine) {
    return "is a library for another kind of machine";
  }
  if (h.e_type != ET_DYN) return "is not a shared library (its ELF type is not that of a shared object)";
  if (h.e_phnum == 0 || h.e_phentsize != sizeof(ProgramHeader)) return "has no usable program headers";
  // Computed in 64 bits: with a 64-byte header and 11 entries of 56 bytes at offset 64, the table
  // ends at 680.
  const unsigned long long table_end =
      static_cast<unsigned long long>(h.e_phoff) + static_cast<unsigned long long>(h.e_phnum) * sizeof(ProgramHeader);
  if (h.e_phoff < sizeof h || table_end > size) {
    return "is cut short: its program headers end past its end (" + std::to_string(size) + " bytes)";
  }
  std::vector<ProgramHeader> table(h.e_phnum);
  in.seekg(static_cast<std::streamoff>(h.e_phoff));
  if (!in.read(reinterpret_cast<char*>(table.data()), static_cast<std::streamsize>(table.size() * sizeof(ProgramHeader)))) {
    return "cannot be read";
  }
  bool loadable = false;
  for (const ProgramHeader& p : table) {
    if (p.p_type != PT_LOAD && p.p_type != PT_DYNAMIC) continue;
    loadable = loadable || p.p_type == PT_LOAD;
    const unsigned long long offset = p.p_offset;
    const unsigned long long bytes = p.p_filesz;
    // Subtracting from size avoids the sum offset + bytes, which could wrap around. With size
    // 1000, offset 900 and 200 bytes, 200 exceeds the 100 that remain and the file is refused.
    if (offset > size || bytes > size - offset) {
      return "is cut short: a segment ends past its end (" + std::to_string(size) + " bytes)";
    }
  }
  if (!loadable) return "has no loadable segment";
  return {};
}

bool is_function_entry(void* address) {
  if (address == nullptr) return false;
  Dl_info info{};
  void* entry = nullptr;
  if (::dladdr1(address, &info, &entry, RTLD_DL_SYMENT) == 0 || entry == nullptr) return false;
  const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
  // dladdr1 also matches an address in the middle of a symbol, so the symbol must start exactly
  // here.
  if (info.dli_saddr != address) return false;
  // The type is the low four bits of st_info in both ELF classes, so the 64-bit macro serves
  // 32-bit builds too.
  const unsigned type = ELF64_ST_TYPE(symbol->st_info);
  return type == STT_FUNC || type == STT_GNU_IFUNC;
}

}  // namespace tyx::platform
