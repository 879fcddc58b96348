# The page's npm packages carry the project's version too: package.json
# and package-lock.json's own entries must say what CMakeLists.txt says.
#   cmake -DVERSION=X.Y.Z -DSOURCE_DIR=... -P check_version.cmake
file(READ ${SOURCE_DIR}/package.json package)
file(READ ${SOURCE_DIR}/package-lock.json lock)
string(JSON package_version GET "${package}" version)
string(JSON lock_version GET "${lock}" version)
string(JSON lock_root_version GET "${lock}" packages "" version)
foreach(found IN ITEMS package_version lock_version lock_root_version)
  if(NOT "${${found}}" STREQUAL "${VERSION}")
    message(FATAL_ERROR "${found} is ${${found}}, the project's version ${VERSION}")
  endif()
endforeach()
message(STATUS "package.json and package-lock.json say ${VERSION}")
