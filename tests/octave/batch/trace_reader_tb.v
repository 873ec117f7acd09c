// The test bench of doc/golden_vectors.md, counting the records of a trace by kind: it shows
// that $readmemh reads the file estim_trace writes, five fields a record, the call and the
// trailer among them.
module trace_reader_tb;
  parameter MAX_RECORDS = 65536;
  parameter FILE = "trace.hex";
  reg [63:0] mem [0:5 * MAX_RECORDS - 1];
  integer i, records, count [0:10];
  reg [63:0] kind, a, b, result, status;
  initial begin
    for (i = 0; i < 5 * MAX_RECORDS; i = i + 1) mem[i] = 64'hx;
    for (i = 0; i <= 10; i = i + 1) count[i] = 0;
    $readmemh(FILE, mem);
    records = 0;
    while (records < MAX_RECORDS && mem[5 * records] !== 64'hx) begin
      kind = mem[5 * records];
      a = mem[5 * records + 1];
      b = mem[5 * records + 2];
      result = mem[5 * records + 3];
      status = mem[5 * records + 4];
      count[kind] = count[kind] + 1;
      records = records + 1;
    end
    $display("%0d records: mul %0d div %0d sqrt %0d add %0d sub %0d from_double %0d in %0d out %0d steps %0d call %0d end %0d",
             records, count[0], count[1], count[2], count[3], count[4], count[5], count[6], count[7], count[8],
             count[9], count[10]);
    $finish;
  end
endmodule
