/* The shared library's own translation unit; every function it exports comes
 * from the driver's static libraries, linked whole. */
