# Two commands do everything on a fresh Debian machine:
#   make demo   installs what is missing, builds the plug-ins, runs the identification demo
#               (prints the table, writes build/demo/estim_demo.png)
#   make test   installs what is missing, builds everything and runs every test (scripts/test.sh)
# make build builds everything into build/ with the test command's settings.

BUILD ?= build
JOBS ?= $(shell nproc)
# What the demo needs beyond the compilers: Octave and its MEX compiler, and a headless
# plotting back end with fonts for the PNG figure.
DEMO_PACKAGES = cmake g++ make octave octave-dev gnuplot-nox ghostscript fonts-dejavu-core fonts-freefont-otf
OCTAVE = octave-cli --no-gui --norc --quiet

.PHONY: demo test build demo-packages

demo: demo-packages
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DESTIM_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS) --target estim_a_mex estim_b_mex estim_c_mex estim_plugin_help
	$(OCTAVE) --eval "addpath('$(CURDIR)/matlab'); addpath('$(abspath $(BUILD))/mex'); \
	  try, estim_demo('figure', '$(abspath $(BUILD))/demo/estim_demo.png'); \
	  catch err, disp(err.message); exit(1); end; exit(0);"

test:
	scripts/test.sh $(BUILD)

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DESTIM_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)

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
