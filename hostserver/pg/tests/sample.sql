-- A database tarnhost did not create: long names, foreign keys, NUMERIC,
-- dates, NULLs, text beyond ASCII, and columns of types the host has no
-- field for.
CREATE SCHEMA sales_history;
COMMENT ON SCHEMA sales_history IS 'Sales of past years';
CREATE TABLE public.customer (
  customer_id integer PRIMARY KEY,
  company_name varchar(40) NOT NULL,
  postal_code char(10),
  credit_limit numeric(11, 2),
  since date,
  support_rep_id smallint,
  notes text,
  badge bytea
);
COMMENT ON TABLE public.customer IS 'Customers';
CREATE TABLE public.invoice (
  invoice_id integer PRIMARY KEY,
  customer_id integer NOT NULL REFERENCES public.customer,
  invoice_date date NOT NULL,
  billed_at timestamp,
  total numeric(31, 4)
);
CREATE TABLE public.invoice_line (
  invoice_line_id bigint PRIMARY KEY,
  invoice_id integer NOT NULL REFERENCES public.invoice,
  unit_price numeric(10, 2) NOT NULL,
  quantity integer NOT NULL,
  picked_at time
);
CREATE TABLE public.settings (doc json, tags text[]);
CREATE VIEW public.big_spender AS
  SELECT c.customer_id, c.company_name, i.total FROM public.customer c JOIN public.invoice i USING (customer_id)
  WHERE i.total > 1000;
CREATE TABLE sales_history.yearly_total (sales_year smallint NOT NULL, amount numeric(15, 2));

INSERT INTO public.customer VALUES
  (1, 'Müller Söhne GmbH', '80331', 12500.50, '2019-03-01', 7, 'pays late', '\x00ff10'),
  (2, 'Adams & Co', NULL, -0.05, NULL, NULL, NULL, NULL),
  (3, 'Zeta ''Quotes'' Ltd', 'SW1A 1AA', 999999999.99, '1999-12-31', 12, '', '\x');
INSERT INTO public.invoice VALUES
  (10, 1, '2021-07-04', '2021-07-04 13:45:10.123456', 1234567890123456789012345.6789),
  (11, 3, '2020-02-29', NULL, 0.0001),
  (12, 1, '2000-01-01', '2000-01-01 00:00:00', -1500.25);
INSERT INTO public.invoice_line VALUES
  (9000000000000000001, 10, 19.99, 3, '08:30:00'),
  (2, 10, 0.01, 100000, NULL),
  (3, 11, 1000.00, -2, '23:59:59');
INSERT INTO sales_history.yearly_total VALUES (2020, 1000.01), (2021, NULL);
