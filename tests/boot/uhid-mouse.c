// A Bluetooth mouse of the boot test's own, made through /dev/uhid, whose
// reports carry a battery level: the kernel's generic HID driver gives it the
// power supply hid-UNIQ-battery, as it does a real one.
//   uhid-mouse CONTROL LEVEL [UNIQ [NAME]]
// UNIQ, the device's address or serial number, is aa:bb:cc:dd:ee:ff unless
// given: any printable string of up to 63 bytes, as a device may send.
// NAME, the device's own name (its power supply's model_name), is "qirsa boot
// test mouse" unless given: any bytes but NUL, up to 127 of them, as uhid
// takes it.
// CONTROL is a FIFO; each line written to it is a new level (0 to 100), or
// "quit", which disconnects the mouse (UHID_DESTROY) and ends the helper.
// The device goes as well when the helper is killed: the kernel destroys it
// when /dev/uhid is closed.
#include <errno.h>
#include <fcntl.h>
#include <linux/uhid.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { bus_bluetooth = 0x05, mouse_report = 1, battery_report = 2 };

// A three-button mouse (report 1), and in report 2 Generic Device Controls /
// Battery Strength, 0 to 100: the usage the kernel makes a power supply of.
static const unsigned char descriptor[] = {
    0x05, 0x01,            // Usage Page (Generic Desktop)
    0x09, 0x02,            // Usage (Mouse)
    0xa1, 0x01,            // Collection (Application)
    0x85, mouse_report,    //   Report ID
    0x09, 0x01,            //   Usage (Pointer)
    0xa1, 0x00,            //   Collection (Physical)
    0x05, 0x09,            //     Usage Page (Button)
    0x19, 0x01,            //     Usage Minimum (1)
    0x29, 0x03,            //     Usage Maximum (3)
    0x15, 0x00,            //     Logical Minimum (0)
    0x25, 0x01,            //     Logical Maximum (1)
    0x95, 0x03,            //     Report Count (3)
    0x75, 0x01,            //     Report Size (1)
    0x81, 0x02,            //     Input (Data, Variable, Absolute)
    0x95, 0x01,            //     Report Count (1)
    0x75, 0x05,            //     Report Size (5)
    0x81, 0x01,            //     Input (Constant): padding
    0x05, 0x01,            //     Usage Page (Generic Desktop)
    0x09, 0x30,            //     Usage (X)
    0x09, 0x31,            //     Usage (Y)
    0x15, 0x81,            //     Logical Minimum (-127)
    0x25, 0x7f,            //     Logical Maximum (127)
    0x75, 0x08,            //     Report Size (8)
    0x95, 0x02,            //     Report Count (2)
    0x81, 0x06,            //     Input (Data, Variable, Relative)
    0xc0,                  //   End Collection
    0x85, battery_report,  //   Report ID
    0x05, 0x06,            //   Usage Page (Generic Device Controls)
    0x09, 0x20,            //   Usage (Battery Strength)
    0x15, 0x00,            //   Logical Minimum (0)
    0x25, 0x64,            //   Logical Maximum (100)
    0x75, 0x08,            //   Report Size (8)
    0x95, 0x01,            //   Report Count (1)
    0x81, 0x02,            //   Input (Data, Variable, Absolute)
    0xc0,                  // End Collection
};

static void die(const char *what) {
  fprintf(stderr, "uhid-mouse: %s: %s\n", what, strerror(errno));
  exit(1);
}

static void send_event(int fd, const struct uhid_event *ev) {
  ssize_t n;
  do n = write(fd, ev, sizeof *ev);
  while (n < 0 && errno == EINTR);
  if (n != (ssize_t)sizeof *ev) die("write /dev/uhid");
}

static void create(int fd, const char *uniq, const char *name) {
  struct uhid_event ev;
  memset(&ev, 0, sizeof ev);
  ev.type = UHID_CREATE2;
  snprintf((char *)ev.u.create2.name, sizeof ev.u.create2.name, "%s", name);
  snprintf((char *)ev.u.create2.phys, sizeof ev.u.create2.phys, "11:22:33:44:55:66");
  snprintf((char *)ev.u.create2.uniq, sizeof ev.u.create2.uniq, "%s", uniq);
  memcpy(ev.u.create2.rd_data, descriptor, sizeof descriptor);
  ev.u.create2.rd_size = sizeof descriptor;
  ev.u.create2.bus = bus_bluetooth;
  ev.u.create2.vendor = 0x1d6b;
  ev.u.create2.product = 0x0246;
  send_event(fd, &ev);
}

// The kernel keeps the level of the last input report and reads that, so a
// new level is sent as one; until the first, it asks with GET_REPORT.
static void report_level(int fd, int level) {
  struct uhid_event ev;
  memset(&ev, 0, sizeof ev);
  ev.type = UHID_INPUT2;
  ev.u.input2.data[0] = battery_report;
  ev.u.input2.data[1] = (unsigned char)level;
  ev.u.input2.size = 2;
  send_event(fd, &ev);
}

static void answer(int fd, int level) {
  struct uhid_event ev;
  ssize_t n;
  do n = read(fd, &ev, sizeof ev);
  while (n < 0 && errno == EINTR);
  if (n < 0) die("read /dev/uhid");
  struct uhid_event reply;
  memset(&reply, 0, sizeof reply);
  if (ev.type == UHID_GET_REPORT) {
    reply.type = UHID_GET_REPORT_REPLY;
    reply.u.get_report_reply.id = ev.u.get_report.id;
    if (ev.u.get_report.rnum == battery_report) {
      reply.u.get_report_reply.data[0] = battery_report;
      reply.u.get_report_reply.data[1] = (unsigned char)level;
      reply.u.get_report_reply.size = 2;
    } else {
      reply.u.get_report_reply.err = EIO;
    }
    send_event(fd, &reply);
  } else if (ev.type == UHID_SET_REPORT) {
    reply.type = UHID_SET_REPORT_REPLY;
    reply.u.set_report_reply.id = ev.u.set_report.id;
    reply.u.set_report_reply.err = EIO;
    send_event(fd, &reply);
  }
}

// Takes the complete lines in buf; returns 0 once "quit" came.
static int control(int fd, int uhid, int *level, char *buf, size_t *len, size_t size) {
  ssize_t n;
  do n = read(fd, buf + *len, size - 1 - *len);
  while (n < 0 && errno == EINTR);
  if (n < 0) die("read the control FIFO");
  *len += (size_t)n;
  char *line = buf, *end;
  while ((end = memchr(line, '\n', *len - (size_t)(line - buf)))) {
    *end = '\0';
    if (strcmp(line, "quit") == 0) return 0;
    char *rest;
    const long value = strtol(line, &rest, 10);
    if (*line != '\0' && *rest == '\0' && value >= 0 && value <= 100) {
      *level = (int)value;
      report_level(uhid, *level);
    } else {
      fprintf(stderr, "uhid-mouse: not a level: %s\n", line);
    }
    line = end + 1;
  }
  *len -= (size_t)(line - buf);
  memmove(buf, line, *len);
  if (*len == size - 1) *len = 0;  // a line too long for a level
  return 1;
}

int main(int argc, char **argv) {
  if (argc < 3 || argc > 5) {
    fprintf(stderr, "usage: uhid-mouse CONTROL-FIFO LEVEL [UNIQ [NAME]]\n");
    return 2;
  }
  int level = atoi(argv[2]);
  // Read and write, so that the FIFO never reads as ended between writers.
  const int ctl = open(argv[1], O_RDWR | O_CLOEXEC);
  if (ctl < 0) die(argv[1]);
  const int uhid = open("/dev/uhid", O_RDWR | O_CLOEXEC);
  if (uhid < 0) die("/dev/uhid");
  create(uhid, argc >= 4 ? argv[3] : "aa:bb:cc:dd:ee:ff", argc == 5 ? argv[4] : "qirsa boot test mouse");
  char buf[256];
  size_t len = 0;
  for (;;) {
    struct pollfd fds[2] = {{uhid, POLLIN, 0}, {ctl, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      die("poll");
    }
    if (fds[0].revents & POLLIN) answer(uhid, level);
    if ((fds[1].revents & POLLIN) && !control(ctl, uhid, &level, buf, &len, sizeof buf)) break;
  }
  struct uhid_event ev;
  memset(&ev, 0, sizeof ev);
  ev.type = UHID_DESTROY;
  send_event(uhid, &ev);
  close(uhid);
  return 0;
}
