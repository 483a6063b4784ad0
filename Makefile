# The build entry of engine-testing frameworks:
#   make [EXE=name] [CXX=compiler]   the optimised engine for this machine at ./name
#                                    (default ./varnock; name.exe on Windows)
#   make clean                       removes what this file made
# It goes through CMake with CMake's default generator (no Ninja needed), in
# build-make/, without the tests. Build by hand or for development: README.md.

EXE ?= varnock
CMAKE ?= cmake
BUILD_DIR := build-make

ifeq ($(OS),Windows_NT)
  PROGRAM := $(patsubst %.exe,%,$(EXE)).exe
  BUILT := $(BUILD_DIR)/varnock.exe
  # MSYS2's shells set MSYSTEM; a plain Windows prompt has MinGW's make.
  ifndef CMAKE_GENERATOR
    ifdef MSYSTEM
      GENERATOR := -G "MSYS Makefiles"
    else
      GENERATOR := -G "MinGW Makefiles"
    endif
  endif
else
  PROGRAM := $(EXE)
  BUILT := $(BUILD_DIR)/varnock
endif

# Only a compiler the caller named (CXX=... or in the environment) is passed
# on; otherwise CMake finds one itself.
ifneq ($(origin CXX),default)
  COMPILER := -DCMAKE_CXX_COMPILER="$(CXX)"
endif

.PHONY: all build clean

all: build
	$(CMAKE) -E copy "$(BUILT)" "$(PROGRAM)"
	@$(CMAKE) -E echo "$(PROGRAM)" >> "$(BUILD_DIR)/made-by-make.txt"

# A generator is named only for a new build folder; the "+" hands make's job
# slots (make -jN) on to the build.
build:
	$(CMAKE) -S . -B "$(BUILD_DIR)" $(if $(wildcard $(BUILD_DIR)/CMakeCache.txt),,$(GENERATOR)) \
	  -DCMAKE_BUILD_TYPE=Release -DVARNOCK_TESTS=OFF $(COMPILER)
	+$(CMAKE) --build "$(BUILD_DIR)" --target varnock

clean:
	$(CMAKE) -E remove -f "$(PROGRAM)" $(if $(wildcard $(BUILD_DIR)/made-by-make.txt),$(strip $(file < $(BUILD_DIR)/made-by-make.txt)))
	$(CMAKE) -E remove_directory "$(BUILD_DIR)"
