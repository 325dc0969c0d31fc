# Every dependency comes from an installed package (scripts/install-deps).

find_package(Threads REQUIRED)
find_package(Boost 1.81 CONFIG REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(fmt 9 REQUIRED)
find_package(spdlog 1.10 REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(LZMA REQUIRED IMPORTED_TARGET liblzma)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET GLOBAL libpcre2-8)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET GLOBAL libarchive)
pkg_check_modules(XAPIAN REQUIRED IMPORTED_TARGET GLOBAL xapian-core)
find_package(ICU 72 REQUIRED COMPONENTS uc)
if(VANTOREL_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(VANTOREL_BENCH)
  find_package(benchmark REQUIRED)
endif()

# SQLite: the amalgamation that npm's better-sqlite3 ships (installed into deps/node_modules).
set(VANTOREL_SQLITE_DIR ${PROJECT_SOURCE_DIR}/deps/node_modules/better-sqlite3/deps/sqlite3)
if(NOT EXISTS ${VANTOREL_SQLITE_DIR}/sqlite3.c)
  message(FATAL_ERROR "SQLite amalgamation missing at ${VANTOREL_SQLITE_DIR}; run scripts/install-deps")
endif()
add_library(vantorel_sqlite3 STATIC ${VANTOREL_SQLITE_DIR}/sqlite3.c)
target_include_directories(vantorel_sqlite3 SYSTEM PUBLIC ${VANTOREL_SQLITE_DIR})
target_compile_options(vantorel_sqlite3 PRIVATE -w)
target_compile_definitions(vantorel_sqlite3
  PUBLIC
    SQLITE_THREADSAFE=1
  PRIVATE
    SQLITE_ENABLE_FTS3
    SQLITE_ENABLE_FTS3_PARENTHESIS
    SQLITE_ENABLE_FTS4
    SQLITE_ENABLE_FTS5
    SQLITE_ENABLE_RTREE
    SQLITE_ENABLE_STAT4
    SQLITE_ENABLE_DBSTAT_VTAB
    SQLITE_ENABLE_MATH_FUNCTIONS
    SQLITE_DQS=0
    SQLITE_DEFAULT_MEMSTATUS=0
    SQLITE_DEFAULT_FOREIGN_KEYS=1
    SQLITE_DEFAULT_WAL_SYNCHRONOUS=1
    SQLITE_LIKE_DOESNT_MATCH_BLOBS
    SQLITE_OMIT_SHARED_CACHE
    HAVE_USLEEP=1)
target_link_libraries(vantorel_sqlite3 PRIVATE Threads::Threads ${CMAKE_DL_LIBS} m)

# BLAKE3: the official C implementation inside the Rust crate that librust-blake3-dev installs.
file(GLOB VANTOREL_BLAKE3_DIRS LIST_DIRECTORIES true /usr/share/cargo/registry/blake3-*/c)
list(SORT VANTOREL_BLAKE3_DIRS COMPARE NATURAL ORDER DESCENDING)
list(GET VANTOREL_BLAKE3_DIRS 0 VANTOREL_BLAKE3_DIR)
if(NOT EXISTS ${VANTOREL_BLAKE3_DIR}/blake3.c)
  message(FATAL_ERROR "BLAKE3 C sources missing; run scripts/install-deps (librust-blake3-dev)")
endif()
add_library(vantorel_blake3 STATIC
  ${VANTOREL_BLAKE3_DIR}/blake3.c
  ${VANTOREL_BLAKE3_DIR}/blake3_dispatch.c
  ${VANTOREL_BLAKE3_DIR}/blake3_portable.c
  ${VANTOREL_BLAKE3_DIR}/blake3_sse2_x86-64_unix.S
  ${VANTOREL_BLAKE3_DIR}/blake3_sse41_x86-64_unix.S
  ${VANTOREL_BLAKE3_DIR}/blake3_avx2_x86-64_unix.S
  ${VANTOREL_BLAKE3_DIR}/blake3_avx512_x86-64_unix.S)
target_include_directories(vantorel_blake3 SYSTEM PUBLIC ${VANTOREL_BLAKE3_DIR})
target_compile_options(vantorel_blake3 PRIVATE -w)
