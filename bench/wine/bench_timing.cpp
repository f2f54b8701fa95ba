/*
 * Times two workloads against each other and turns their samples into one JSON row. Compare makes
 * an untimed call on each side, gathers the samples through TimeSample and hands both lists to
 * PrintRow, which works from their medians. Smoke is written while ReadBenchArguments parses the
 * command line, so that call has to come before the first Compare. Workloads add to Failures
 * through BenchFailed, and BenchExitCode reads the count once the comparisons are over.
 */
#include "bench_timing.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "host/message_pump.h"
#include "support/command_line.h"

namespace {

bool Smoke = false;
int Failures = 0;

double Now()
{
    // The conversion to double comes before the multiplication, so a large counter cannot overflow
    // 64 bits. At 10,000,000 ticks a second, a counter of 25,000,000 gives 2.5e9 ns.
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return double(counter.QuadPart) * 1e9 / double(frequency.QuadPart);
}

// Nanoseconds per call over one sample.
double TimeSample(Workload workload, void* context, int calls)
{
    // What the system posted to this thread, handled as a host's message
    // loop would between frames, outside the timing.
    HandleMessages();
    const double start = Now();
    workload(context, calls);
    return (Now() - start) / calls;
}

// Takes a copy, so sorting leaves the caller's samples in the order they were taken, which
// PrintSamples needs for the pairing. Needs at least one value. For 4, 1, 3, 2 the middle index is
// 2 and the result is (2 + 3) / 2 = 2.5.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void PrintSamples(const char* key, const std::vector<double>& samples)
{
    printf(", \"%s\": [", key);
    for (size_t i = 0; i < samples.size(); ++i)
        printf("%s%.2f", i ? ", " : "", samples[i]);
    printf("]");
}

void PrintRow(const Comparison& c, const std::vector<double>& plugin, const std::vector<double>& baseline)
{
    const double pluginNs = Median(plugin);
    const double baselineNs = Median(baseline);
    // Added time wins over a hold: 250,000 ns against 50,000 ns gives 200 us. With a hold of 1500
    // ms and a baseline of 2,000,000 ns the divisor is 1.502e9 ns; with no hold this is the plain
    // ratio of the medians.
    const double ratio = c.onAddedTime ? (pluginNs - baselineNs) / 1e3 : pluginNs / (c.holdMs * 1e6 + baselineNs);
    const char* ratioOf = c.onAddedTime ? "added_us" : c.holdMs ? "hold" : "baseline";
    // The strings go out unescaped, so a group, name or check must hold no double quote or
    // backslash. The object stays open for the two sample arrays, each of which brings its own
    // leading comma.
    printf("{\"group\": \"%s\", \"name\": \"%s\", \"ratio\": %.5f, \"target\": %.2f, "
           "\"plugin_ns\": %.2f, \"baseline_ns\": %.2f, \"plugin_min_ns\": %.2f, \"baseline_min_ns\": %.2f, "
           "\"samples\": %d, \"calls_per_sample\": %d, \"ratio_of\": \"%s\", \"hold_ns\": %.0f, \"check\": \"%s\"",
           c.group, c.name, ratio, c.target, pluginNs, baselineNs,
           *std::min_element(plugin.begin(), plugin.end()), *std::min_element(baseline.begin(), baseline.end()),
           c.samples, c.callsPerSample, ratioOf, c.holdMs * 1e6, c.check);
    PrintSamples("plugin_samples_ns", plugin);
    PrintSamples("baseline_samples_ns", baseline);
    printf("}\n");
    // Pushes each finished row out before the next comparison starts, even when the output is a
    // pipe or a file.
    fflush(stdout);
}

}  // namespace

bool ReadBenchArguments(const char* program, int argc, char** argv, int* status)
{
    CLI::App app("", program);
    PrepareTable(app, std::string("usage: ") + program + " [--smoke]\n",
                 "Times the plug-in's side against the baseline's, call by call, and prints the rows as JSON.\n");
    app.add_flag("--smoke", Smoke, "every workload once, one call per side, nothing measured");
    return ReadCommandLine(app, argc, argv, status);
}

void Compare(const Comparison& c)
{
    const int samples = Smoke ? 1 : c.samples;
    const int calls = Smoke ? 1 : c.callsPerSample;
    if (!Smoke) {
        // The first calls pay for first use (a class to register, heap to
        // commit, code to page in) on either side; a host pays it once.
        c.plugin(c.context, 1);
        c.baseline(c.context, 1);
    }
    std::vector<double> plugin, baseline;
    for (int sample = 0; sample < samples; ++sample) {
        // Whichever side goes first, sample i of both lists comes from the same block.
        if (sample % 2 == 0) {
            plugin.push_back(TimeSample(c.plugin, c.context, calls));
            baseline.push_back(TimeSample(c.baseline, c.context, calls));
        } else {
            baseline.push_back(TimeSample(c.baseline, c.context, calls));
            plugin.push_back(TimeSample(c.plugin, c.context, calls));
        }
    }
    if (Smoke)
        printf("smoke: %s / %s ran\n", c.group, c.name);
    else
        PrintRow(c, plugin, baseline);
}

void BenchFailed(const char* what)
{
    // Only the first ten messages are printed, but the count goes on.
    if (Failures++ < 10)
        fprintf(stderr, "failed: %s\n", what);
}

int BenchExitCode()
{
    return Failures == 0 ? 0 : 1;
}
