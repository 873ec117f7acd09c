# Two commands do everything on a fresh Debian machine:
#   make demo   installs what is missing, builds every plug-in, batch entry and lns_op into
#               build/mex, runs the identification demo (prints the table, writes
#               build/demo/estim_demo.png)
#   make test   installs what is missing, builds everything and runs every test (scripts/test.sh)
# make build builds everything into build/ with the test command's settings; make dist writes
# the Octave package, build/dist/lns_rls-VERSION.tar.gz, for `pkg install`.

BUILD ?= build
JOBS ?= $(shell nproc)
# Settings passed to estim_demo, e.g. make demo DEMO_SETTINGS="'samples', 500".
DEMO_SETTINGS ?=
# What the demo needs beyond the compilers: Octave and its MEX compiler, and a headless
# plotting back end with fonts for the PNG figure.
DEMO_PACKAGES = cmake g++ make octave octave-dev gnuplot-nox ghostscript fonts-dejavu-core fonts-freefont-otf
OCTAVE = octave-cli --no-gui --norc --quiet
# The build's own make runs print no "Entering directory" lines before the demo's table.
MAKEFLAGS += --no-print-directory

.PHONY: demo demo-build test build dist demo-packages

# Octave's exit status reports a failed demo: an error in --eval ends octave-cli with status 1.
demo: demo-build
	@$(OCTAVE) --eval "addpath('$(CURDIR)/matlab'); addpath('$(abspath $(BUILD))/mex'); \
	  estim_demo('figure', '$(abspath $(BUILD))/demo/estim_demo.png' $(if $(DEMO_SETTINGS),$(comma) $(DEMO_SETTINGS)));"

# Configure and build quietly into a log; the log is shown only when a step fails.
demo-build: demo-packages
	@mkdir -p $(BUILD)/demo
	@echo "building the plug-ins into $(BUILD)/mex (log: $(BUILD)/demo/build.log)"
	@{ cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DESTIM_WERROR=ON && \
	   cmake --build $(BUILD) -j $(JOBS) --target estim_mex; } > $(BUILD)/demo/build.log 2>&1 || \
	 { tail -n 40 $(BUILD)/demo/build.log; echo "build failed: $(BUILD)/demo/build.log"; exit 1; }

test:
	scripts/test.sh $(BUILD)

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DESTIM_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)

dist:
	@pkg/make_dist.sh $(BUILD)/dist

comma := ,

# Installs the missing Debian packages (as root, or through sudo).
demo-packages:
	@missing=""; for p in $(DEMO_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  if [ "$$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi; \
	  $$sudo apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $$sudo apt-get install -y -qq --no-install-recommends $$missing; \
	fi
