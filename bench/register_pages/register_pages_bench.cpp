// The wizard's page building and checking as the number of page objects grows: a welcome page
// of N objects (half labels, half text fields with their hidden companions) is built from the
// region screen's Next and then checked, for 20,000 and for 5,000 objects in alternating pairs
// in the same run. Building and checking stay linear when the larger page costs about four
// times the smaller.
//   build and check 20,000 objects vs 5,000      processor time, larger over smaller   goal <= 4
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <ctime>
#include <memory>
#include <string>

#include "bench/race/race.h"
#include "platform/paths.h"
#include "platform/testing.h"
#include "register/main_form.h"
#include "register/tests/wizard_config.h"

namespace {

using register_wizard::MainForm;
namespace forms = platform::forms;

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::string Objects(int count) {
  std::string xml;
  for (int i = 1; i <= count / 2; ++i) {
    const std::string id = std::to_string(i), y = std::to_string(2000 + i % 200 * 20);
    xml += "<object type=\"label\" id=\"" + id + "\" src=\"Question " + id + "\" x=\"600\" y=\"" +
           y + "\"/>\n<object type=\"text\" id=\"" + id + "\" src=\"\" x=\"3000\" y=\"" + y +
           "\" width=\"3000\" height=\"285\" maxlength=\"0\" patten=\"\" password=\"\" "
           "optional=\"1\"/>\n";
  }
  return xml;
}

// One wizard with an N-object welcome page in its own fake root; Run builds and checks it.
class Page {
 public:
  explicit Page(int objects) {
    folder_ = root_.path() / "register";
    platform::testing::WriteBytes(
        folder_ / "config.xml",
        register_wizard::testing::WizardConfig("http://127.0.0.1:1/", Objects(objects)));
  }

  // Processor seconds for start-up, building every page (region screen's Next) and one check:
  // the work itself, which a loaded machine's waits do not blur.
  double Run() {
    platform::testing::ScopedEnv root("CASTELLAN_ROOT", root_.path().string());
    forms::Desktop desktop;
    MainForm main(desktop, {.program_folder = folder_, .argument_text = ""});
    desktop.SetMain(main.form());
    const double start = CpuSeconds();
    if (!main.Load()) std::abort();
    main.Get("cmbCountry").SetListIndex(3);
    main.Get("cmdNext").Click();

    if (main.state().WizardStep != register_wizard::kStepWelcome) std::abort();
    benchmark::DoNotOptimize(main.isDataValid());
    return CpuSeconds() - start;
  }

 private:
  platform::testing::TempDir root_;
  std::filesystem::path folder_;
};

void BM_BuildAndCheck20000vs5000(benchmark::State& state) {
  // Freed memory stays with the process between runs, so no run pays the kernel for pages the
  // run before it gave back.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  Page small(5000), large(20000);
  for (auto _ : state) {
    bench::RaceResult result =
        bench::Race(21, {[&] { return large.Run(); }}, {[&] { return small.Run(); }});
    bench::Report(state, "build and check 20,000 objects vs 5,000", result, 4, 1e3, "ms");
  }
}
BENCHMARK(BM_BuildAndCheck20000vs5000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
