# DOS test clients for the DOSBox rig, built into build/clients/*.COM.
# Included by the top Makefile; also works alone:
#   make -f tests/dosbox/clients.mk

DOSBOX_CLIENT_SRC := tests/dosbox/clients
DOSBOX_CLIENT_OUT := build/clients
DOSBOX_CLIENT_OBJ := $(DOSBOX_CLIENT_OUT)/obj
DOSBOX_CLIENT_LD  := $(DOSBOX_CLIENT_SRC)/client.ld
DOSBOX_CLIENT_CXXFLAGS := -m16 -march=i386 -Os -ffreestanding -nostdlib -fno-exceptions \
    -fno-rtti -fno-pic -fno-asynchronous-unwind-tables -fno-stack-protector \
    -fno-threadsafe-statics -mregparm=3 -fno-jump-tables -std=c++17 -Wall -Wextra -Werror
DOSBOX_CLIENT_BASE := $(DOSBOX_CLIENT_OBJ)/crt0.o $(DOSBOX_CLIENT_OBJ)/dosio.o

DOS_CLIENTS += $(DOSBOX_CLIENT_OUT)/OPENTEST.COM $(DOSBOX_CLIENT_OUT)/HOOKER.COM \
               $(DOSBOX_CLIENT_OUT)/EXITWITH.COM $(DOSBOX_CLIENT_OUT)/OPENTIME.COM \
               $(DOSBOX_CLIENT_OUT)/RUN.COM $(DOSBOX_CLIENT_OUT)/GAME.COM \
               $(DOSBOX_CLIENT_OUT)/BEEPRUN.COM $(DOSBOX_CLIENT_OUT)/COPYLIKE.COM \
               $(DOSBOX_CLIENT_OUT)/MCBS.COM $(DOSBOX_CLIENT_OUT)/LEAVE.COM

.PHONY: dosbox-clients
dosbox-clients: $(DOS_CLIENTS)

$(DOSBOX_CLIENT_OBJ)/%.o: $(DOSBOX_CLIENT_SRC)/%.cpp
	@mkdir -p $(dir $@)
	g++ $(DOSBOX_CLIENT_CXXFLAGS) -MMD -MP -c $< -o $@

$(DOSBOX_CLIENT_OBJ)/%.o: $(DOSBOX_CLIENT_SRC)/%.S
	@mkdir -p $(dir $@)
	g++ -m16 -march=i386 -MMD -MP -c $< -o $@

$(DOSBOX_CLIENT_OUT)/OPENTEST.COM: $(DOSBOX_CLIENT_BASE) $(DOSBOX_CLIENT_OBJ)/opentest.o \
                                   $(DOSBOX_CLIENT_OBJ)/probe.o $(DOSBOX_CLIENT_LD)
	ld -m elf_i386 -T $(DOSBOX_CLIENT_LD) -o $@ $(filter %.o,$^)

$(DOSBOX_CLIENT_OUT)/HOOKER.COM: $(DOSBOX_CLIENT_BASE) $(DOSBOX_CLIENT_OBJ)/hooker.o \
                                 $(DOSBOX_CLIENT_OBJ)/hook.o $(DOSBOX_CLIENT_LD)
	ld -m elf_i386 -T $(DOSBOX_CLIENT_LD) -o $@ $(filter %.o,$^)

$(DOSBOX_CLIENT_OUT)/EXITWITH.COM: $(DOSBOX_CLIENT_BASE) $(DOSBOX_CLIENT_OBJ)/exitwith.o \
                                   $(DOSBOX_CLIENT_LD)
	ld -m elf_i386 -T $(DOSBOX_CLIENT_LD) -o $@ $(filter %.o,$^)

$(DOSBOX_CLIENT_OUT)/OPENTIME.COM: $(DOSBOX_CLIENT_BASE) $(DOSBOX_CLIENT_OBJ)/opentime.o \
                                   $(DOSBOX_CLIENT_OBJ)/irq0.o $(DOSBOX_CLIENT_LD)
	ld -m elf_i386 -T $(DOSBOX_CLIENT_LD) -o $@ $(filter %.o,$^)

$(DOSBOX_CLIENT_OUT)/BEEPRUN.COM: $(DOSBOX_CLIENT_BASE) $(DOSBOX_CLIENT_OBJ)/beeprun.o \
                                  $(DOSBOX_CLIENT_OBJ)/irq0.o $(DOSBOX_CLIENT_LD)
	ld -m elf_i386 -T $(DOSBOX_CLIENT_LD) -o $@ $(filter %.o,$^)

# RUN is plain 16-bit assembly without crt0: its image must stay small,
# well short of ZOT's up to its signature.
$(DOSBOX_CLIENT_OUT)/RUN.COM: $(DOSBOX_CLIENT_OBJ)/run.o $(DOSBOX_CLIENT_LD)
	ld -m elf_i386 -T $(DOSBOX_CLIENT_LD) -o $@ $(filter %.o,$^)

$(DOSBOX_CLIENT_OUT)/GAME.COM: $(DOSBOX_CLIENT_BASE) $(DOSBOX_CLIENT_OBJ)/game.o $(DOSBOX_CLIENT_LD)
	ld -m elf_i386 -T $(DOSBOX_CLIENT_LD) -o $@ $(filter %.o,$^)

$(DOSBOX_CLIENT_OUT)/COPYLIKE.COM: $(DOSBOX_CLIENT_BASE) $(DOSBOX_CLIENT_OBJ)/copylike.o \
                                   $(DOSBOX_CLIENT_LD)
	ld -m elf_i386 -T $(DOSBOX_CLIENT_LD) -o $@ $(filter %.o,$^)

$(DOSBOX_CLIENT_OUT)/MCBS.COM: $(DOSBOX_CLIENT_BASE) $(DOSBOX_CLIENT_OBJ)/mcbs.o $(DOSBOX_CLIENT_LD)
	ld -m elf_i386 -T $(DOSBOX_CLIENT_LD) -o $@ $(filter %.o,$^)

$(DOSBOX_CLIENT_OUT)/LEAVE.COM: $(DOSBOX_CLIENT_BASE) $(DOSBOX_CLIENT_OBJ)/leave.o \
                                $(DOSBOX_CLIENT_OBJ)/exec.o $(DOSBOX_CLIENT_LD)
	ld -m elf_i386 -T $(DOSBOX_CLIENT_LD) -o $@ $(filter %.o,$^)

-include $(wildcard $(DOSBOX_CLIENT_OBJ)/*.d)
