// The switch between the wide and the plain kernels, and the one that has
// kept results verified, each found once per run.
#include "common/simd.h"

#include <cstdlib>
#include <cstring>

namespace common::simd {
namespace {

int forced = -1;  // the path a ForcedPath holds (as an int), -1: none

Path detected() {
    static const Path p = [] {
        const char* plain = std::getenv("CALVEX_PLAIN_KERNELS");
        if (plain != nullptr && std::strcmp(plain, "1") == 0) return Path::plain;
        return wide_capable() ? Path::wide : Path::plain;
    }();
    return p;
}

}  // namespace

bool verify_caches() {
#ifndef NDEBUG
    return true;
#else
    static const bool verify = [] {
        const char* v = std::getenv("CALVEX_VERIFY_CACHES");
        return v != nullptr && std::strcmp(v, "1") == 0;
    }();
    return verify;
#endif
}

bool wide_capable() {
#if defined(__x86_64__)
    static const bool capable = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return capable;
#else
    return false;
#endif
}

Path path() {
    return forced >= 0 ? static_cast<Path>(forced) : detected();
}

ForcedPath::ForcedPath(Path p) : saved_(forced) {
    forced = static_cast<int>(p == Path::wide && wide_capable() ? Path::wide : Path::plain);
}

ForcedPath::~ForcedPath() {
    forced = saved_;
}

}  // namespace common::simd
