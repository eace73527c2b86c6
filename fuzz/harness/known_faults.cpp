#include "known_faults.hpp"

#include <cstdio>
#include <cstdlib>
#include <set>

namespace fuzz {
namespace {

std::set<std::string> read_list() {
    std::set<std::string> names;
    const char *list = std::getenv("VENTRIX_FUZZ_KNOWN_FAULTS");
    if (list == nullptr) return names;
    std::string name;
    for (const char *p = list;; ++p) {
        if (*p == '\0' || *p == ' ' || *p == ',' || *p == '\n' || *p == '\t') {
            if (!name.empty()) names.insert(name);
            name.clear();
            if (*p == '\0') break;
        } else {
            name += *p;
        }
    }
    return names;
}

}  // namespace

bool tolerated(const char *fault) {
    static const std::set<std::string> names = read_list();
    return names.count(fault) != 0;
}

void finding(const char *property, const std::string &detail) {
    std::fprintf(stderr, "\n==ventrix-fuzz== property broken: %s\n", property);
    if (!detail.empty()) std::fprintf(stderr, "==ventrix-fuzz== %s\n", detail.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace fuzz
