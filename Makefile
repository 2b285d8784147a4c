# ZOT build. `make` builds build/ZOT.COM and the host build of the core;
# `make test` runs every test rig through CTest; `make demo` shows ZOT in DOSBox.

BUILD    := build
DOSOBJ   := $(BUILD)/dos
HOSTDIR  := $(BUILD)/host
JOBS     ?= $(shell nproc)

# Core sources compile unchanged for DOS and for the host; the platform seam
# lives in platform/dos and platform/host.
# Files named *_host.cpp are built for the host only: the twins of assembly
# routines, and what only host tests call.
CORE_SRC := $(filter-out %_host.cpp,$(wildcard installer/*.cpp redirector/*.cpp resident/*.cpp text/*.cpp dos/*.cpp))
DOS_SRC  := $(CORE_SRC) $(wildcard platform/dos/*.cpp)
DOS_ASM  := $(wildcard installer/*.S redirector/*.S resident/*.S platform/dos/*.S)
DOS_OBJS := $(patsubst %.cpp,$(DOSOBJ)/%.o,$(DOS_SRC)) $(patsubst %.S,$(DOSOBJ)/%.o,$(DOS_ASM))

# 16-bit real mode through g++ -m16: 32-bit code with size prefixes, 386 and later.
DOS_CXX   := g++
DOS_FLAGS := -m16 -march=i386 -Os -ffreestanding -nostdlib -fno-exceptions -fno-rtti \
             -fno-pic -fno-asynchronous-unwind-tables -fno-stack-protector \
             -fno-threadsafe-statics -mregparm=3 -mpreferred-stack-boundary=2 -fomit-frame-pointer -fno-jump-tables -ffunction-sections \
             -fdata-sections -fno-common -std=c++17 -Wall -Wextra -Werror -I.
LDSCRIPT  := platform/dos/zot.ld

.PHONY: all dos host test soak demo bench dist clean deps

all: dos host

deps:
	@sh scripts/deps.sh

dos: $(BUILD)/ZOT.COM $(BUILD)/ZOT.TXT

# The manual as the package ships it, with the version filled in.
$(BUILD)/ZOT.TXT: docs/ZOT.TXT installer/version.h scripts/version.sh
	@mkdir -p $(dir $@)
	sh scripts/version.sh docs/ZOT.TXT > $@.tmp && mv $@.tmp $@

$(DOSOBJ)/%.o: %.cpp
	@mkdir -p $(dir $@)
	$(DOS_CXX) $(DOS_FLAGS) -MMD -MP -c $< -o $@

$(DOSOBJ)/%.o: %.S
	@mkdir -p $(dir $@)
	$(DOS_CXX) -m16 -march=i386 -I. -MMD -MP -c $< -o $@

$(BUILD)/ZOT.COM: $(DOS_OBJS) $(LDSCRIPT)
	ld -m elf_i386 -T $(LDSCRIPT) -Map $(BUILD)/zot.map -o $@ $(DOS_OBJS)
	@echo "ZOT.COM: $$(stat -c %s $@) bytes"

$(DOS_OBJS): Makefile

-include $(DOS_OBJS:.o=.d)

# DOS test clients used by the DOSBox rig.
-include tests/dosbox/clients.mk

host: $(BUILD)/ZOT.COM $(DOS_CLIENTS)
	@cmake -S . -B $(HOSTDIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(HOSTDIR) -j $(JOBS)

test: deps
	@$(MAKE) --no-print-directory all
	cd $(HOSTDIR) && ctest --output-on-failure -j $(JOBS) -LE soak-long

soak: deps
	@$(MAKE) --no-print-directory all
	cd $(HOSTDIR) && ctest --output-on-failure -L soak-long

demo: deps
	@$(MAKE) --no-print-directory all
	@sh scripts/demo.sh

bench: deps
	@$(MAKE) --no-print-directory all
	@$(HOSTDIR)/tests/bench/zot_bench

dist: dos
	@sh scripts/dist.sh $(BUILD)/release/ZOT.ZIP

clean:
	rm -rf $(BUILD)
