// amfjs under node decoding the message files bench_amf3 writes; prints its timings as Google
// Benchmark JSON (ROW/reference_amfjs) for scripts/bench-table. amfjs is installed from the npm
// registry into the build folder on first use; it is only a reference to measure against.
"use strict";
const fs = require("fs");
const path = require("path");
const { execFileSync } = require("child_process");

const args = process.argv.slice(2);
const option = (name, def) => {
    const i = args.indexOf(name);
    return i >= 0 && i + 1 < args.length ? args[i + 1] : def;
};
const repetitions = Number(option("--repetitions", "5"));
const filter = new RegExp(option("--filter", "") || ".");
const data = process.env.CITADEL_BENCH_DATA;
const build = process.env.CITADEL_BENCH_BUILD;
if (!data || !build) {
    console.error("amf3_amfjs: run through scripts/bench-table");
    process.exit(2);
}

const prefix = path.join(build, "bench", "node");
const modulePath = path.join(prefix, "node_modules", "amfjs");
if (!fs.existsSync(modulePath)) {
    fs.mkdirSync(prefix, { recursive: true });
    execFileSync("npm", ["install", "--silent", "--no-audit", "--no-fund", "--prefix", prefix, "amfjs@1.3.1"], {
        stdio: ["ignore", "ignore", "inherit"],
    });
}
const amfjs = require(modulePath);

// amfjs reads through a stream's read(n); this one hands out views of one buffer.
class BufferStream {
    constructor(buf) {
        this.buf = buf;
        this.pos = 0;
    }
    read(n) {
        if (this.pos + n > this.buf.length) return null;
        const out = this.buf.subarray(this.pos, this.pos + n);
        this.pos += n;
        return out;
    }
}

function decode(buf) {
    return new amfjs.AMFDecoder(new BufferStream(buf)).decode(amfjs.AMF3);
}

const benchmarks = [];
const files = fs.readdirSync(data).filter((f) => f.endsWith(".amf")).sort();
for (const file of files) {
    const row = file.slice(0, -4);
    const name = row + "/reference_amfjs";
    if (!filter.test(name)) continue;
    const buf = fs.readFileSync(path.join(data, file));
    try {
        decode(buf);
    } catch (e) {
        console.error(`amf3_amfjs: ${file}: ${e.message}`);
        continue;
    }
    // Warm up, then size each repetition to about 0.3 s.
    let iterations = 1;
    for (;;) {
        const t0 = process.hrtime.bigint();
        for (let i = 0; i < iterations; ++i) decode(buf);
        const ns = Number(process.hrtime.bigint() - t0);
        if (ns > 1e8) {
            iterations = Math.max(1, Math.round((iterations * 3e8) / ns));
            break;
        }
        iterations *= 2;
    }
    for (let r = 0; r < repetitions; ++r) {
        const t0 = process.hrtime.bigint();
        for (let i = 0; i < iterations; ++i) decode(buf);
        const ns = Number(process.hrtime.bigint() - t0);
        benchmarks.push({
            name,
            run_name: name,
            run_type: "iteration",
            iterations,
            real_time: ns / iterations,
            cpu_time: ns / iterations,
            time_unit: "ns",
        });
    }
}
process.stdout.write(JSON.stringify({ benchmarks }, null, 1) + "\n");
