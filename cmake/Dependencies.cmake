# Libraries from Debian's packages; scripts/install-deps installs them.
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)

set(KV_PLATFORM_LIBS PkgConfig::ICU Threads::Threads ${CMAKE_DL_LIBS})
